// A store opened beside any journal: the open rolls a whole journal back,
// giving every part its saved length and bytes, discards one that is not
// whole, and otherwise refuses the store with a numbered failure; nothing
// else, no crash and no hang. After an open that works, no journal is left;
// a sealed journal of the current format that no save of one store writes
// never lets the open work, and leaves the parts and itself as they were.
//
// The input is the six parts in order, each its length (two bytes, least
// significant first) and its bytes, and then the journal's bytes.

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "core/failure.h"
#include "fuzz_target.h"
#include "scratch_drive.h"
#include "store/billing_layout.h"
#include "store/billing_store.h"
#include "store/file_system.h"
#include "store/journal.h"
#include "store/record_file.h"

namespace {

using namespace claimpad;
using claimpad::fuzz::fuzz_check;

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::ScratchDrive drive;
  fuzz::FuzzInput input(data, size);
  drive.write_part_files(input);
  const std::string journal(input.rest());
  drive.write_file(journal_name, journal);
  const DecodedJournal decoded = decode_journal(journal);
  std::string parts_before[part_count];
  for (int p = 0; p < part_count; ++p) {
    parts_before[p] = bytes_of(drive.folder() + "/" + part_files[p].name);
  }

  RecordFiles files(posix_file_system(), drive.drives());
  BillingStore store(files);
  bool opened = false;
  try {
    store.open(fuzz::ScratchDrive::prefix);
    opened = true;
  } catch (const RunTimeError&) {
  }
  store.close_all();
  if (decoded.kind == DecodedJournal::Kind::unusable) {
    fuzz_check(!opened, "a journal that describes no one store refuses it");
    fuzz_check(bytes_of(drive.folder() + "/" + journal_name) == journal,
               "a journal that describes no one store stays as it is");
    for (int p = 0; p < part_count; ++p) {
      fuzz_check(bytes_of(drive.folder() + "/" + part_files[p].name) == parts_before[p],
                 "a journal that describes no one store changes no part");
    }
  }
  if (!opened) return 0;

  fuzz_check(!posix_file_system().exists(drive.folder() + "/" + journal_name),
             "an open that works leaves no journal behind");
  if (decoded.kind != DecodedJournal::Kind::whole) return 0;
  for (int p = 0; p < part_count; ++p) {
    const std::string part = bytes_of(drive.folder() + "/" + part_files[p].name);
    const SavedPart& old = decoded.parts[static_cast<std::size_t>(p)];
    fuzz_check(part.size() == old.length, "a rolled-back part has its saved length");
    fuzz_check(part.compare(old.offset, old.bytes.size(), old.bytes) == 0,
               "a rolled-back part has its saved bytes back");
  }
  return 0;
}
