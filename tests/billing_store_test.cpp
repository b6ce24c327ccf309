// The billing store: the six part-file layouts byte for byte, counting,
// loading from short or damaged part files, and the three write paths with
// their order, their durability and a full disk.

#include "store/billing_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/failure.h"
#include "store/data_drive.h"
#include "store/file_system.h"
#include "support/failures.h"
#include "support/fsync_log.h"
#include "support/faulty_file_system.h"
#include "support/store_fixture.h"
#include "support/temporary_folder.h"


namespace claimpad {
namespace {

using namespace std::string_literals;
using testing::failure_of;

using namespace testing;  // the store fixture's names
const std::string zero = std::string(8, '\0');

class BillingStoreTest : public StoreTest {};

void expect_clear(const BillingFile& file) {
  EXPECT_EQ(file.date, pad("", 10));
  EXPECT_EQ(file.patient, pad("", 10));
  EXPECT_EQ(file.reason, pad("", 20));
  EXPECT_EQ(file.provider, pad("", 20));
  EXPECT_EQ(file.account_number, pad("", 15));
  EXPECT_EQ(file.total_charges, 0);
  for (const PaymentLine& line : file.payment_lines) {
    EXPECT_EQ(line.date, pad("", 10));
    EXPECT_EQ(line.check_number, pad("", 10));
    EXPECT_EQ(line.insurance_payment, 0);
    EXPECT_EQ(line.own_payment, 0);
  }
}

TEST(ClearBillingFileTest, BlanksTheTextsAndZeroesTheAmounts) {
  BillingFile file = sample_file();
  clear_billing_file(file);
  expect_clear(file);
}

TEST_F(BillingStoreTest, OpeningAnEmptyDriveCreatesSixEmptyPartFiles) {
  EXPECT_EQ(open_and_count(), 0);
  for (int part = 1; part <= 6; ++part) {
    EXPECT_TRUE(files.is_open(part));
    EXPECT_TRUE(std::filesystem::exists(folder / part_names[part - 1]));
    EXPECT_EQ(files.file_length(part), 0);
  }
}

TEST_F(BillingStoreTest, AppendToAnEmptyStoreWritesRecordOneOfEveryPartFile) {
  BillingFile file = sample_file();
  const int count = open_and_count();
  store.append_billing_file(file, count);

  const auto expected = sample_records();
  for (int part = 1; part <= 6; ++part) {
    EXPECT_EQ(bytes(part), expected[part - 1]) << part_names[part - 1];
    EXPECT_EQ(bytes(part).size(), static_cast<std::size_t>(record_lengths[part - 1]));
  }
  EXPECT_TRUE(store_closed());
  expect_clear(file);
  EXPECT_EQ(open_and_count(), 1);
}

// The journal is durable (file and folder) before the first part is
// touched, and goes only once all six are synced.
TEST_F(BillingStoreTest, AppendGoesBehindTheCountInPartOrderInsideTheJournal) {
  append(sample_file());
  BillingFile second = sample_file();
  second.patient = "BROWN";
  const int count = open_and_count();
  file_system.log.clear();
  store.append_billing_file(second, count);

  EXPECT_EQ(record(1, 2).substr(9, 10), pad("BROWN", 10));
  EXPECT_EQ(record(1, 1).substr(9, 10), pad("SMITH", 10));
  EXPECT_EQ(file_system.log, write_log());
  EXPECT_FALSE(std::filesystem::exists(folder / "PARTS.JNL"));
}

TEST_F(BillingStoreTest, LoadGivesEveryFieldItsFullStoredWidth) {
  append(sample_file());
  open_and_count();
  BillingFile file;
  store.load_billing_file(file, 1);

  EXPECT_EQ(file.date, "01/02/93 ");
  EXPECT_EQ(file.patient, "SMITH     ");
  EXPECT_EQ(file.reason, "CHECK-UP AND X-RAY O");
  EXPECT_EQ(file.provider, pad("DR. JONES", 20));
  EXPECT_EQ(file.account_number, pad("AC-778", 15));
  // Stored as the single-precision 1234.56005859375, loaded to the cent.
  EXPECT_EQ(file.total_charges, 1234.56);
  const struct {
    int k;
    std::string date, check;
    double insurance, own;
  } lines[] = {{1, "01/15/93  ", "123     ", 100, 25}, {2, pad("", 10), pad("", 8), 0, 0},
               {3, "02/01/93  ", "4567    ", 0, -2},   {8, pad("", 10), pad("", 8), 0, 0},
               {9, "12/31/93  ", "CHK12345", 25, 100}};
  for (const auto& l : lines) {
    EXPECT_EQ(file.line(l.k).date, l.date) << "line " << l.k;
    EXPECT_EQ(file.line(l.k).check_number, l.check) << "line " << l.k;
    EXPECT_EQ(file.line(l.k).insurance_payment, l.insurance) << "line " << l.k;
    EXPECT_EQ(file.line(l.k).own_payment, l.own) << "line " << l.k;
  }
}

// A store that an older program wrote holds single-precision amounts: they
// load to the cent, and a save writes the cent's own double, which a reader
// in single precision still reads as before.
TEST_F(BillingStoreTest, SinglePrecisionAmountsLoadToTheCentAndSaveAsIt) {
  auto records = sample_records();
  const std::string d78067_34375 = encode_double(78067.34375);
  records[0].replace(59, 8, d78067_34375);
  records[0].replace(77, 8, encode_double(static_cast<double>(6313.02f)));
  records[0].replace(85, 8, encode_double(static_cast<double>(39.89f)));
  for (int part = 1; part <= 6; ++part) write(part, records[part - 1]);
  open_and_count();
  BillingFile file;
  store.load_billing_file(file, 1);
  EXPECT_EQ(file.total_charges, 78067.34);
  EXPECT_EQ(file.line(1).insurance_payment, 6313.02);
  EXPECT_EQ(file.line(1).own_payment, 39.89);
  EXPECT_EQ(running_balances(file)[1], 71714.43);

  store.rewrite_billing_file(file, 1);
  EXPECT_EQ(record(1, 1).substr(59, 8), encode_double(78067.34));
  EXPECT_EQ(record(1, 1).substr(77, 8), encode_double(6313.02));
  EXPECT_EQ(record(1, 1).substr(85, 8), encode_double(39.89));
  EXPECT_EQ(static_cast<float>(decode_double(record(1, 1).substr(59, 8))), 78067.34f);
  for (int part = 2; part <= 6; ++part) EXPECT_EQ(bytes(part), records[part - 1]) << part;
}

TEST_F(BillingStoreTest, LoadRoundsTheRecordNumberAndRefusesZero) {
  BillingFile first = sample_file(), second = sample_file();
  second.patient = "BROWN";
  append(first);
  append(second);
  open_and_count();
  BillingFile file;
  store.load_billing_file(file, 1.5);  // halves to even: 2
  EXPECT_EQ(file.patient, pad("BROWN", 10));
  store.load_billing_file(file, -1);  // the current position: just behind record 2
  EXPECT_EQ(file.patient, std::string(10, '\0'));
  EXPECT_EQ(failure_of([&] { store.load_billing_file(file, 0.4); }, ErrorSite::get_record), 11);
}

TEST_F(BillingStoreTest, DamagedAmountsLoadAsZeroAndAreWrittenBackAsStored) {
  const std::string beyond_single = "\x00\x00\x00\x00\x00\x00\xF0\x47"s;  // 2^128
  const std::string not_a_number = encode_double(std::numeric_limits<double>::quiet_NaN());
  auto records = sample_records();
  // The very end of the range is sound, and held to the cent; the largest
  // single, far beyond the range, is damaged.
  records[0].replace(59, 8, encode_double(-999999.994));
  for (int part = 1; part <= 6; ++part) write(part, records[part - 1]);
  open_and_count();
  BillingFile file;
  store.load_billing_file(file, 1);
  EXPECT_EQ(file.total_charges, -999999.99);
  EXPECT_FALSE(file.damaged.any());
  files.close_file(0);
  const std::string largest_single = "\x00\x00\x00\xE0\xFF\xFF\xEF\x47"s;
  records[0].replace(59, 8, largest_single);
  write(1, records[0]);
  open_and_count();
  store.load_billing_file(file, 1);
  EXPECT_EQ(file.damaged.stored(DamagedAmounts::total_charges_slot), largest_single);
  files.close_file(0);

  // The total charges and line 5's own payment damaged (line 5 begins the
  // third part's record: its date, then insurance and own payment).
  records[0].replace(59, 8, beyond_single);
  records[2].replace(18, 8, not_a_number);
  write(1, records[0]);
  write(3, records[2]);
  open_and_count();
  store.load_billing_file(file, 1);
  EXPECT_EQ(file.total_charges, 0);
  EXPECT_EQ(file.line(5).own_payment, 0);
  EXPECT_EQ(file.damaged.stored(DamagedAmounts::total_charges_slot), beyond_single);
  EXPECT_EQ(file.damaged.stored(DamagedAmounts::own_slot(5)), not_a_number);
  for (int slot = 0; slot < DamagedAmounts::slot_count; ++slot) {
    if (slot != DamagedAmounts::total_charges_slot && slot != DamagedAmounts::own_slot(5)) {
      EXPECT_FALSE(file.damaged.holds(slot)) << slot;
    }
  }

  // Written back untouched, every byte stays; a typed amount replaces only
  // its own bytes.
  store.rewrite_billing_file(file, 1);
  for (int part = 1; part <= 6; ++part) EXPECT_EQ(bytes(part), records[part - 1]) << part;
  open_and_count();
  store.load_billing_file(file, 1);
  file.line(5).own_payment = 12.5;
  file.damaged.typed(DamagedAmounts::own_slot(5));
  store.rewrite_billing_file(file, 1);
  EXPECT_EQ(bytes(1), records[0]);
  EXPECT_EQ(bytes(3), records[2].substr(0, 18) + encode_double(12.5) + records[2].substr(26));
  EXPECT_FALSE(file.damaged.any()) << "a write clears the working copy";
}

TEST_F(BillingStoreTest, CountIsTheRecordsTheSixPartsHold) {
  for (int records : {0, 1, 3, 32767}) {
    set_records(static_cast<std::uint64_t>(records));  // sparse: nothing is really stored
    EXPECT_EQ(open_and_count(), records);
    files.close_file(0);
  }
}

TEST_F(BillingStoreTest, CountAbove32767Is34) {
  for (std::uint64_t records : {32768u, 40000u, 16777216u}) {
    set_records(records);  // sparse: nothing is really stored
    store.open("C:");
    EXPECT_EQ(failure_of([&] { store.count_billing_files(); }, ErrorSite::count_billing_files),
              34)
        << records;
    files.close_file(0);
  }
}

TEST_F(BillingStoreTest, AppendToAFullStoreIs11BeforeAnyWrite) {
  store.open("C:");
  BillingFile file = sample_file();
  file_system.log.clear();
  EXPECT_EQ(failure_of([&] { store.append_billing_file(file, max_billing_files); },
                       ErrorSite::append_billing_file),
            11);
  EXPECT_TRUE(file_system.log.empty());
  for (int part = 1; part <= 6; ++part) EXPECT_EQ(bytes(part), "") << part;

  // One below the limit still goes in, as billing file 32767.
  store.append_billing_file(file, max_billing_files - 1);
  EXPECT_EQ(std::filesystem::file_size(folder / "PART11.CLM"), 93u * max_billing_files);
  EXPECT_EQ(open_and_count(), max_billing_files);
}

TEST_F(BillingStoreTest, RewriteWritesRecordKAndClears) {
  BillingFile first = sample_file(), second = sample_file(), third = sample_file();
  first.patient = "ONE";
  second.patient = "TWO";
  third.patient = "THREE";
  append(first);
  append(second);
  append(third);
  const std::string before1 = record(1, 1), before3 = record(1, 3);

  store.open("C:");
  BillingFile file;
  store.load_billing_file(file, 2);
  file.line(9).check_number = "9";
  file.account_number = "CHANGED";
  file_system.log.clear();
  store.rewrite_billing_file(file, 2);

  EXPECT_EQ(record(1, 1), before1);
  EXPECT_EQ(record(1, 3), before3);
  EXPECT_EQ(record(1, 2).substr(9, 10), pad("TWO", 10));
  EXPECT_EQ(record(5, 2).substr(64), pad("9", 8));
  EXPECT_EQ(record(6, 2), pad("CHANGED", 15));
  EXPECT_EQ(bytes(6).size(), 45u);
  EXPECT_EQ(file_system.log, write_log());
  EXPECT_TRUE(store_closed());
  expect_clear(file);
  EXPECT_EQ(open_and_count(), 3);
}

TEST_F(BillingStoreTest, DeletingFileTwoOfThreeLeavesBlanksAndZeros) {
  append(sample_file());
  append(sample_file());
  append(sample_file());
  store.open("C:");
  BillingFile file;
  store.load_billing_file(file, 2);
  store.delete_billing_file(file, 2);
  const auto cleared = cleared_records();
  const auto sample = sample_records();
  for (int part = 1; part <= 6; ++part) {
    EXPECT_EQ(record(part, 2), cleared[part - 1]) << part_names[part - 1];
    EXPECT_EQ(record(part, 1), sample[part - 1]) << part_names[part - 1];
    EXPECT_EQ(record(part, 3), sample[part - 1]) << part_names[part - 1];
  }
  EXPECT_EQ(record(1, 2), pad("", 59) + zero + pad("", 10) + zero + zero);
  EXPECT_TRUE(store_closed());
  expect_clear(file);
  EXPECT_EQ(open_and_count(), 3);
}

// A disk that runs full on the fourth part no longer leaves a torn billing
// file behind: the append is rolled back before the failure is reported.
TEST_F(BillingStoreTest, AFullDiskOnTheFourthPartFileRollsTheAppendBack) {
  append(sample_file());
  const auto before = all_bytes(folder);
  open_and_count();
  // Room for the journal of an append (its header and six empty entries)
  // and the first three records only.
  file_system.room = 12 + 6 * 24 + 4 + 93 + 78 + 78;
  BillingFile file = sample_file();
  file.patient = "LOST";
  EXPECT_EQ(failure_of([&] { store.append_billing_file(file, 1); }, ErrorSite::put_record), 12);
  EXPECT_EQ(file.patient, "LOST");  // a failed append clears nothing
  EXPECT_TRUE(store_closed());
  file_system.room = -1;

  EXPECT_EQ(all_bytes(folder), before);
  EXPECT_FALSE(std::filesystem::exists(folder / "PARTS.JNL"));
  EXPECT_EQ(open_and_count(), 1);
}

TEST_F(BillingStoreTest, ASecondCopyOfTheProgramCannotOpenTheStore) {
  store.open("C:");
  RecordFiles other_files(posix_file_system(), drives);
  BillingStore other_store(other_files);
  EXPECT_EQ(failure_of([&] { other_store.open("C:"); }, ErrorSite::open_random), 21);
  EXPECT_FALSE(other_files.is_open(1));
  store.close_all();
  other_store.open("C:");
  EXPECT_TRUE(other_files.is_open(6));
}

// A failure keeps what the system said, so a lock held by another copy, a
// full disk and a refused sync can be told apart.
TEST_F(BillingStoreTest, AFailureKeepsTheSystemsCause) {
  const auto cause_of = [](auto&& action) {
    try {
      action();
    } catch (const RunTimeError& error) {
      return error.cause;
    }
    return SystemCause{"none", "", 0};
  };
  append(sample_file());
  store.open("C:");
  RecordFiles other_files(posix_file_system(), drives);
  BillingStore other_store(other_files);
  const SystemCause locked = cause_of([&] { other_store.open("C:"); });
  EXPECT_EQ(locked.call, "flock");
  EXPECT_EQ(locked.path, (folder / "PART11.CLM").string());
  EXPECT_EQ(locked.error, EWOULDBLOCK);
  EXPECT_NE(describe_cause(locked).find("PART11.CLM: "), std::string::npos);

  BillingFile file = sample_file();
  file_system.room = 208 + 100;  // the journal of an append, then 100 bytes of parts
  const SystemCause full = cause_of([&] { store.append_billing_file(file, 1); });
  EXPECT_EQ(full.call, "write");
  EXPECT_EQ(full.path, (folder / "PART22.CLM").string());
  EXPECT_EQ(full.error, ENOSPC);
  files.close_file(0);
  file_system.room = -1;

  store.open("C:");
  file_system.failing_sync = "PART33.CLM";
  const SystemCause unsynced = cause_of([&] { store.rewrite_billing_file(file, 1); });
  EXPECT_EQ(unsynced.call, "fsync");
  EXPECT_EQ(unsynced.path, (folder / "PART33.CLM").string());
  EXPECT_EQ(unsynced.error, EIO);
}

TEST_F(BillingStoreTest, PartFilesLieOnTheChosenDrive) {
  const auto other = testing::make_temporary_folder("store");
  DataDrives two_drives{{other.string(), std::nullopt, folder.string()}};
  RecordFiles other_files(posix_file_system(), two_drives);
  BillingStore other_store(other_files);
  other_store.open("A:");
  BillingFile file = sample_file();
  other_store.append_billing_file(file, 0);
  EXPECT_EQ(std::filesystem::file_size(other / "PART66.CLM"), 15u);
  EXPECT_FALSE(std::filesystem::exists(folder / "PART66.CLM"));
  std::filesystem::remove_all(other);
}

// A billing file shown as saved is on the disk whole: a fresh default
// drive's folder entry, the six new part files' entries in it, and every
// part file's records have reached fsync before the store is closed.
TEST_F(BillingStoreTest, AFirstAppendOnAFreshDefaultDriveReachesTheDisk) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  std::vector<std::string> synced;
  testing::fsync_log = &synced;
  {
    const DataDrives default_drives;  // drive C is the folder C, made now
    RecordFiles own_files(file_system, default_drives);
    BillingStore own_store(own_files);
    own_store.open("C:");
    BillingFile file = sample_file();
    own_store.append_billing_file(file, own_store.count_billing_files());
  }
  testing::fsync_log = nullptr;
  std::filesystem::current_path(previous);

  const auto has = [&](const std::filesystem::path& path) {
    const std::string wanted = std::filesystem::canonical(path).string();
    return std::find(synced.begin(), synced.end(), wanted) != synced.end();
  };
  EXPECT_TRUE(has(folder)) << "the new drive folder's entry";
  EXPECT_TRUE(has(folder / "C")) << "the new part files' entries";
  for (const char* name : part_names) EXPECT_TRUE(has(folder / "C" / name)) << name;
  EXPECT_EQ(all_bytes(folder / "C"), sample_records());
}

// A sync that fails is no saved billing file: the write path fails with 21
// instead of going on to the main menu, and keeps the working copy.
TEST_F(BillingStoreTest, ASyncThatFailsEndsTheWritePathWith21) {
  const struct {
    const char* path;
    const char* failing_part;
  } cases[] = {{"append", "PART11.CLM"}, {"append", "PART66.CLM"},
               {"rewrite", "PART44.CLM"}, {"delete", "PART22.CLM"}};
  for (const auto& c : cases) {
    append(sample_file());
    const int count = open_and_count();
    BillingFile file = sample_file();
    file.patient = "KEPT";
    file_system.failing_sync = c.failing_part;
    const auto write = [&] {
      if (c.path == "append"s) store.append_billing_file(file, count);
      if (c.path == "rewrite"s) store.rewrite_billing_file(file, 1);
      if (c.path == "delete"s) store.delete_billing_file(file, 1);
    };
    EXPECT_EQ(failure_of(write, ErrorSite::sync_file), 21) << c.path << " " << c.failing_part;
    file_system.failing_sync.clear();
    if (c.path != "delete"s) {
      EXPECT_EQ(file.patient, "KEPT") << c.path;
    }
    files.close_file(0);
  }
}

// Every part file is held on its own: a copy of the program that meets any
// one of them in use fails with 21, writes nothing, and holds nothing after.
TEST_F(BillingStoreTest, AnyPartFileInUseElsewhereRefusesTheStore) {
  append(sample_file());
  const auto before = all_bytes(folder);
  for (int held = 1; held <= 6; ++held) {
    const int holder =
        posix_file_system().open_exclusive((folder / part_names[held - 1]).string()).value;
    ASSERT_GE(holder, 0);
    file_system.log.clear();
    EXPECT_EQ(failure_of([&] { store.open("C:"); }, ErrorSite::open_random), 21) << held;
    for (int part = 1; part < held; ++part) EXPECT_TRUE(files.is_open(part)) << held;
    EXPECT_FALSE(files.is_open(held));
    files.close_file(0);  // as the program's end does
    posix_file_system().close(holder);
    for (const std::string& entry : file_system.log) {
      EXPECT_EQ(entry.rfind("write", 0), std::string::npos) << held << ": " << entry;
    }
    EXPECT_EQ(all_bytes(folder), before) << held;
  }
  store.open("C:");  // nothing was left held
  EXPECT_EQ(store.count_billing_files(), 1);
}

// A second copy of the program, a real second process, fails with 21 and
// leaves the store as it was; the first copy keeps its hold and goes on
// saving.
TEST_F(BillingStoreTest, ASecondProcessFailsCleanlyAndTheFirstKeepsTheStore) {
  append(sample_file());
  store.open("C:");
  const auto before = all_bytes(folder);

  const auto second_copy = [&] {
    const pid_t child = ::fork();
    if (child == 0) {
      int number = 0;
      try {
        RecordFiles other_files(posix_file_system(), drives);
        BillingStore other_store(other_files);
        other_store.open("C:");
        BillingFile file = sample_file();
        other_store.append_billing_file(file, other_store.count_billing_files());
      } catch (const RunTimeError& error) {
        number = error.number;
      } catch (...) {
        number = 99;
      }
      ::_exit(number);  // no test teardown in the child
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };

  EXPECT_EQ(second_copy(), 21);
  EXPECT_EQ(all_bytes(folder), before);
  // A failed open in this process leaves the first hold in place as well.
  RecordFiles same_process(posix_file_system(), drives);
  BillingStore same_process_store(same_process);
  EXPECT_EQ(failure_of([&] { same_process_store.open("C:"); }, ErrorSite::open_random), 21);
  same_process.close_file(0);
  EXPECT_EQ(second_copy(), 21);

  BillingFile file;
  store.load_billing_file(file, 1);
  file.patient = "FIRST";
  store.rewrite_billing_file(file, 1);
  EXPECT_EQ(record(1, 1).substr(9, 10), pad("FIRST", 10));
  EXPECT_EQ(second_copy(), 0);  // once the first copy has let go
  EXPECT_EQ(open_and_count(), 2);
}

}  // namespace
}  // namespace claimpad
