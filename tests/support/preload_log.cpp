/*
 * Turns the text log of a finished program run into notes on a recorder. A single position walks
 * the log: a header line is split into its fields, then the byte count in it tells where the next
 * header starts. A fault ends the walk with false, but the operations noted before it stay in the
 * recorder.
 */
#include "support/preload_log.h"

#include <cstdlib>
#include <map>
#include <sstream>

#include "support/temporary_folder.h"

namespace claimpad::testing {

const char* const recording_preload_library = CLAIMPAD_RECORDING_PRELOAD;

bool read_preload_log(const std::string& path, DiskRecorder& recorder) {
  static const std::map<std::string, DiskOperation::Kind> kinds = {
      {"make", DiskOperation::make_file}, {"makefolder", DiskOperation::make_folder},
      {"write", DiskOperation::write},    {"cut", DiskOperation::truncate},
      {"sync", DiskOperation::sync_file}, {"syncfolder", DiskOperation::sync_folder},
      {"remove", DiskOperation::remove},  {"rename", DiskOperation::rename},
  };
  const std::string log = read_file_bytes(path);
  std::size_t at = 0;
  while (at < log.size()) {
    const std::size_t end = log.find('\n', at);
    if (end == std::string::npos) return false;
    const std::string line = log.substr(at, end - at);
    at = end + 1;
    // The kind ends at the first space and the path at a tab, so a path may itself hold spaces.
    const std::size_t space = line.find(' ');
    const std::size_t tab1 = line.find('\t', space);
    const std::size_t tab2 = line.find('\t', tab1 + 1);
    const std::size_t tab3 = line.find('\t', tab2 + 1);
    if (space == std::string::npos || tab3 == std::string::npos) return false;
    const auto kind = kinds.find(line.substr(0, space));
    if (kind == kinds.end()) return false;
    const std::string file = line.substr(space + 1, tab1 - space - 1);
    const std::string to = line.substr(tab1 + 1, tab2 - tab1 - 1);
    const auto offset = std::strtoull(line.c_str() + tab2 + 1, nullptr, 10);
    const auto count =
        static_cast<std::size_t>(std::strtoull(line.c_str() + tab3 + 1, nullptr, 10));
    // Checked against what remains, because at + count could wrap around for a huge count.
    if (log.size() - at < count) return false;
    // Taken by count and not by line, since the bytes may hold newlines: a count of 3 covers
    // "a\nb" whole.
    const std::string bytes = log.substr(at, count);
    at += count;
    // The entry's bytes are already passed, so skipping it here leaves the position on the next
    // header.
    if (file.empty()) continue;  // a path too long to tell
    const auto below = recorder.below_root(file);
    if (!below) continue;
    DiskOperation operation{.kind = kind->second, .path = *below, .offset = offset, .bytes = bytes};
    if (kind->second == DiskOperation::rename) {
      const auto below_to = recorder.below_root(to);
      if (!below_to) return false;  // moved out of the folder: not modelled
      operation.to = *below_to;
    }
    recorder.note(std::move(operation));
  }
  return true;
}

}  // namespace claimpad::testing
