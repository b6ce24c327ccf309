// A billing store on drive C in a fresh temporary folder, opened through the
// faulty file system, with the hand-made bytes of a sample billing file and
// helpers that read, write and shape the six part files.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "store/billing_file.h"
#include "store/billing_store.h"
#include "store/data_drive.h"
#include "store/record_file.h"
#include "support/faulty_file_system.h"
#include "support/temporary_folder.h"

namespace claimpad::testing {

inline constexpr const char* part_names[] = {"PART11.CLM", "PART22.CLM", "PART33.CLM",
                                             "PART44.CLM", "PART55.CLM", "PART66.CLM"};
inline constexpr int record_lengths[] = {93, 78, 78, 52, 72, 15};

std::string pad(std::string text, std::size_t width);

// A billing file with something in every part file.
BillingFile sample_file();
// The six records of sample_file(), as they stand on disk.
std::array<std::string, 6> sample_records();
// The six records of a deleted billing file.
std::array<std::string, 6> cleared_records();

// The bytes of all six part files of a folder, as one text per part.
using StoreBytes = std::array<std::string, 6>;
StoreBytes all_bytes(const std::filesystem::path& folder);

class StoreTest : public ::testing::Test {
 protected:
  ~StoreTest() override;

  std::string bytes(int part) const;  // from 1 (PART11.CLM) to 6 (PART66.CLM)
  std::string record(int part, int k) const;
  void write(int part, const std::string& content) const;
  void set_length(int part, off_t length) const;
  // Every part at a length in records, and extra bytes on PART11.CLM.
  void set_records(std::uint64_t records, off_t extra_on_first = 0) const;
  // The store as open_billing_store leaves it: open, with the count.
  int open_and_count();
  void append(BillingFile file);
  // Billing files 1 to `count`: the sample file with patients P1, P2 ...
  void append_numbered(int count);
  bool store_closed() const;
  // What a write does to the files, in order: the journal made durable, the
  // six parts written and synced, the journal removed, the parts closed.
  std::vector<std::string> write_log() const;

  std::filesystem::path folder = make_temporary_folder("store");
  std::filesystem::path journal = folder / "PARTS.JNL";
  FaultyFileSystem file_system;
  DataDrives drives{{std::nullopt, std::nullopt, folder.string()}};
  RecordFiles files{file_system, drives};
  BillingStore store{files};
};

}  // namespace claimpad::testing
