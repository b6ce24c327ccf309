// The store reader: one pass over every billing file in large reads, parts
// that must agree, damaged amounts told instead of ending the program, a
// shared open that a writer refuses, and failures as the numbered failures
// of the store.

#include "store/store_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/failure.h"
#include "store/data_drive.h"
#include "store/file_system.h"
#include "store/journal.h"
#include "store/record_file.h"
#include "support/failures.h"
#include "support/faulty_file_system.h"
#include "support/pass_through_file_system.h"
#include "support/saved_journal.h"
#include "support/stored_bytes.h"
#include "support/temporary_folder.h"

namespace claimpad {
namespace {

using testing::billing_file;
using testing::failure_of;
using testing::with_line;

constexpr const char* part_names[] = {"PART11.CLM", "PART22.CLM", "PART33.CLM",
                                      "PART44.CLM", "PART55.CLM", "PART66.CLM"};

class StoreReaderTest : public ::testing::Test {
 protected:
  StoreReaderTest() : folder(testing::make_temporary_folder("reader")), drives({folder.string(), {}, {}}) {}
  ~StoreReaderTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  void write_parts(const std::vector<std::string>& parts) {
    for (std::size_t p = 0; p < parts.size(); ++p) {
      testing::write_file_bytes(folder / part_names[p], parts[p]);
    }
  }
  void write_store(const std::vector<BillingFile>& files) { write_parts(testing::part_bytes(files)); }

  // Every record the reader gives, decoded as a load gives it.
  std::vector<BillingFile> read_all(FileSystem& files) {
    StoreReader reader(files, drives);
    reader.open("A:");
    std::vector<BillingFile> read;
    reader.read_all([&](const StoredRecord& record) {
      EXPECT_EQ(record.number, static_cast<int>(read.size()) + 1);
      BillingFile file;
      EXPECT_TRUE(decode_stored_amounts(record, file));
      decode_stored_texts(record, file);
      read.push_back(file);
    });
    return read;
  }
  std::vector<BillingFile> read_all() { return read_all(posix_file_system()); }

  std::filesystem::path folder;
  DataDrives drives;
};

// Far more records than one run of the reader holds, the last run only
// partly full: every part's buffer must hold the same billing files.
TEST_F(StoreReaderTest, ReadsEveryBillingFileInOrderAcrossManyBlocks) {
  std::vector<BillingFile> files;
  for (int n = 1; n <= 3000; ++n) {
    BillingFile file = billing_file("01/02/93", "P" + std::to_string(n), "R", "DR " + std::to_string(n),
                                    n + 0.25, "AC" + std::to_string(n));
    file = with_line(file, 9, "L9-" + std::to_string(n % 1000), std::to_string(n % 10000000), n, 0.5);
    files.push_back(file);
  }
  write_store(files);
  const std::vector<BillingFile> read = read_all();
  ASSERT_EQ(read.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(read[i].patient, files[i].patient + std::string(10 - files[i].patient.size(), ' '));
    EXPECT_EQ(read[i].total_charges, files[i].total_charges);
    EXPECT_EQ(read[i].line(9).date.substr(0, files[i].line(9).date.size()), files[i].line(9).date);
    EXPECT_EQ(read[i].line(9).check_number.substr(0, files[i].line(9).check_number.size()),
              files[i].line(9).check_number);
    EXPECT_EQ(read[i].line(9).insurance_payment, files[i].line(9).insurance_payment);
    EXPECT_EQ(read[i].account_number.substr(0, files[i].account_number.size()),
              files[i].account_number);
    if (HasFailure()) break;
  }
}

// The real files, with the bytes read from each part counted by its name,
// and the reads of one named part failing when asked to.
class CountedReads : public testing::PassThroughFileSystem {
 public:
  FileResult<int> open_shared(const std::string& path) override {
    FileResult<int> opened = PassThroughFileSystem::open_shared(path);
    if (opened.ok()) names_[opened.value] = std::filesystem::path(path).filename().string();
    return opened;
  }
  FileResult<std::size_t> read_at(int handle, void* buffer, std::size_t count,
                                  std::uint64_t offset) override {
    const std::string& name = names_[handle];
    if (name == failing) return {0, FileStatus::failure("read", name, EIO)};
    ++reads[name];
    return PassThroughFileSystem::read_at(handle, buffer, count, offset);
  }
  std::map<std::string, int> reads;
  std::string failing;

 private:
  std::map<int, std::string> names_;
};

// The check numbers and the account number are read only when a visit
// asks for one of their texts, a run at a time: a pass that only adds up
// amounts never reads them, one that asks for a text of a few billing
// files reads only their runs, and what it finds there is what a pass
// that asks for every text finds.
TEST_F(StoreReaderTest, ThePartsWithoutAmountsAreReadWhenAskedFor) {
  std::vector<BillingFile> files;
  for (int n = 1; n <= 3000; ++n) {
    files.push_back(with_line(billing_file("01/02/93", "P", "R", "DR", n, "AC" + std::to_string(n)),
                              3, "3/4/93", "C" + std::to_string(n), 1, 2));
  }
  write_store(files);
  const int runs = (3000 + 703) / 704;  // what 64 KB holds of the longest record, 93 bytes

  CountedReads counted;
  StoreReader reader(counted, drives);
  reader.open("A:");
  StoredCents cents;
  int sound = 0;
  reader.read_all([&](const StoredRecord& record) { sound += decode_stored_cents(record, cents); });
  EXPECT_EQ(sound, 3000);
  EXPECT_EQ(counted.reads["PART11.CLM"], runs);
  EXPECT_EQ(counted.reads["PART44.CLM"], runs);
  EXPECT_EQ(counted.reads.count("PART55.CLM"), 0u) << "no check number asked for";
  EXPECT_EQ(counted.reads.count("PART66.CLM"), 0u) << "no account number asked for";

  // The account number of every thousandth file, and the check numbers of
  // the last: those runs only, once each, however often they are asked.
  constexpr FieldPlace account = place_of(FieldKind::account_number);
  constexpr FieldPlace check = place_of(FieldKind::line_check_number, 3);
  std::vector<std::string> asked;
  counted.reads.clear();
  reader.read_all([&](const StoredRecord& record) {
    if (record.number % 1000 == 0) {
      asked.emplace_back(stored_field(record, account));
      asked.emplace_back(stored_field(record, account));
    }
    if (record.number == 3000) asked.emplace_back(stored_field(record, check));
  });
  reader.close();
  EXPECT_EQ(asked, (std::vector<std::string>{"AC1000         ", "AC1000         ",
                                              "AC2000         ", "AC2000         ",
                                              "AC3000         ", "AC3000         ", "C3000   "}));
  EXPECT_EQ(counted.reads["PART66.CLM"], 3) << "the runs of files 1000, 2000 and 3000";
  EXPECT_EQ(counted.reads["PART55.CLM"], 1) << "the last run";

  // Every text asked for: the same as the load's way.
  const std::vector<BillingFile> read = read_all(counted);
  ASSERT_EQ(read.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(read[i].account_number, files[i].account_number +
                                          std::string(15 - files[i].account_number.size(), ' '));
    EXPECT_EQ(read[i].line(3).check_number.substr(0, files[i].line(3).check_number.size()),
              files[i].line(3).check_number);
    if (HasFailure()) break;
  }

  // A part read when asked that cannot be read fails the pass as any read.
  counted.failing = "PART66.CLM";
  StoreReader failing(counted, drives);
  failing.open("A:");
  EXPECT_EQ(failure_of([&] {
              failing.read_all([&](const StoredRecord& record) { stored_field(record, account); });
            }, ErrorSite::get_record),
            21);
}

// The count is the records all six parts hold; parts that disagree, or a
// save that did not finish, are refused as the main program refuses them,
// with a notice that says why, and a journal cut short before any part was
// touched is passed over.
TEST_F(StoreReaderTest, ThePartsMustAgreeAndNoSaveBeLeftUnfinished) {
  write_store({billing_file("01/02/93", "ONE", "R", "P", 10),
               billing_file("01/02/93", "TWO", "R", "P", 20)});
  {
    StoreReader reader(posix_file_system(), drives);
    reader.open("A:");
    EXPECT_EQ(reader.billing_file_count(), 2);
  }
  const auto refusal = [&] {
    StoreReader reader(posix_file_system(), drives);
    try {
      reader.open("A:");
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number, 21);
      return error.notice;
    }
    return std::string("opened");
  };
  std::filesystem::resize_file(folder / part_names[0], 186 + 47);
  EXPECT_NE(refusal().find("store refused: the parts disagree: "), std::string::npos);
  std::filesystem::resize_file(folder / part_names[0], 186);
  std::filesystem::resize_file(folder / part_names[3], 52);
  EXPECT_NE(refusal().find("PART44.CLM is 52 bytes (1 record) while the other parts hold 2"),
            std::string::npos)
      << refusal();
  write_store({billing_file("01/02/93", "ONE", "R", "P", 10),
               billing_file("01/02/93", "TWO", "R", "P", 20)});

  // A journal of a save that did not finish: a whole one refuses the store,
  // a torn one is passed over.
  std::array<std::string, part_count> before, third;
  for (std::size_t p = 0; p < part_count; ++p) {
    before[p] = testing::read_file_bytes(folder / part_files[p].name);
    third[p] = std::string(static_cast<std::size_t>(part_files[p].record_length), 'N');
  }
  // An append of billing file 3.
  const std::string journal = encode_journal(testing::saved_for(before, 3, third));
  testing::write_file_bytes(folder / journal_name, journal);
  EXPECT_NE(refusal().find("PARTS.JNL holds a save that did not finish"), std::string::npos)
      << refusal();
  testing::write_file_bytes(folder / journal_name, journal.substr(0, journal.size() - 1));
  StoreReader reader(posix_file_system(), drives);
  reader.open("A:");
  EXPECT_EQ(reader.billing_file_count(), 2) << "a torn journal is passed over";
  EXPECT_EQ(testing::read_file_bytes(folder / journal_name).size(), journal.size() - 1)
      << "and left as it is";
}

TEST_F(StoreReaderTest, DamagedAmountsAreToldAndHeldAmountsRoundedToTheCent) {
  const double damaged[] = {std::nan(""), std::numeric_limits<double>::infinity(), 1e39, -1e300,
                            1e38, -1e15, 999999.995};
  for (double amount : damaged) {
    write_store({with_line(billing_file("1/1/93", "X", "R", "P", 10), 7, "", "", 0, amount)});
    StoreReader reader(posix_file_system(), drives);
    reader.open("A:");
    int visited = 0;
    reader.read_all([&](const StoredRecord& record) {
      BillingFile file;
      EXPECT_FALSE(decode_stored_amounts(record, file)) << amount;
      ++visited;
    });
    EXPECT_EQ(visited, 1);
  }
  write_store({with_line(billing_file("1/1/93", "X", "R", "P", 78067.34375), 2, "", "",
                         -999999.994, 0.004)});
  const std::vector<BillingFile> read = read_all();
  EXPECT_EQ(read[0].total_charges, 78067.34) << "a single-precision value, held to the cent";
  EXPECT_EQ(read[0].line(2).insurance_payment, -999999.99);
  EXPECT_EQ(read[0].line(2).own_payment, 0);
}

TEST_F(StoreReaderTest, BlankTextsAreBlanksOrNul) {
  write_store({testing::deleted_file(), billing_file("", "", "", "", 0, "X"),
               with_line(testing::deleted_file(), 6, "", "1", 0, 0)});
  // Account numbers of NUL bytes, as a record read past a part's end gives.
  testing::write_file_bytes(folder / part_names[5], std::string(3 * 15, '\0'));
  StoreReader reader(posix_file_system(), drives);
  reader.open("A:");
  std::vector<bool> blank;
  reader.read_all([&](const StoredRecord& record) { blank.push_back(stored_texts_are_blank(record)); });
  // The second one's account number is NULs now, which are blank.
  EXPECT_EQ(blank, (std::vector<bool>{true, true, false}));
}

TEST_F(StoreReaderTest, OneTextIsFoundByItsPlace) {
  write_store({with_line(billing_file("01/02/93", "SMITH", "CHECKUP", "DR JONES", 1), 4, "4/4/94",
                         "CHK4", 0, 0)});
  StoreReader reader(posix_file_system(), drives);
  reader.open("A:");
  reader.read_all([](const StoredRecord& record) {
    EXPECT_EQ(stored_field(record, place_of(FieldKind::provider)), "DR JONES            ");
    EXPECT_EQ(stored_field(record, place_of(FieldKind::line_date, 4)), "4/4/94    ");
    EXPECT_EQ(stored_field(record, place_of(FieldKind::line_check_number, 4)), "CHK4    ");
    EXPECT_EQ(stored_field(record, place_of(FieldKind::date)), "01/02/93 ");
  });
}

TEST_F(StoreReaderTest, ReadsWithoutWritingAndSharesWithReadersButNotWithAWriter) {
  write_store({billing_file("01/02/93", "ONE", "R", "P", 10)});
  const std::string before = testing::read_file_bytes(folder / part_names[3]);
  const auto written_at = std::filesystem::last_write_time(folder / part_names[3]);
  {
    StoreReader first(posix_file_system(), drives);
    StoreReader second(posix_file_system(), drives);
    first.open("A:");
    second.open("A:");  // another reader at the same time
    EXPECT_EQ(read_all().size(), 1u);
  }
  EXPECT_EQ(testing::read_file_bytes(folder / part_names[3]), before);
  EXPECT_EQ(std::filesystem::last_write_time(folder / part_names[3]), written_at);

  const int writer = posix_file_system().open_exclusive((folder / part_names[3]).string()).value;
  ASSERT_GE(writer, 0);
  StoreReader reader(posix_file_system(), drives);
  EXPECT_EQ(failure_of([&] { reader.open("A:"); }, ErrorSite::open_random), 21);
  posix_file_system().close(writer);
  EXPECT_EQ(failure_of([&] { reader.open("A:"); }), 0);
}

TEST_F(StoreReaderTest, FailuresAreTheStoresNumberedFailures) {
  // A part missing beside the others is the damage the program refuses,
  // told in the same words; a part that is no file cannot be opened.
  write_store({billing_file("01/02/93", "ONE", "R", "P", 10)});
  std::filesystem::remove(folder / part_names[4]);
  StoreReader reader(posix_file_system(), drives);
  try {
    reader.open("A:");
    ADD_FAILURE() << "a missing part opened";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, 21);
    EXPECT_EQ(error.notice, "store refused: the parts disagree: " + folder.string() +
                                "/PART55.CLM is missing while the other parts hold 1 record; "
                                "claimpad --check A tells more");
  }
  std::filesystem::create_directory(folder / part_names[4]);
  try {
    reader.open("A:");
    ADD_FAILURE() << "a folder opened as a part";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, 21);
    EXPECT_EQ(describe_cause(error.cause),
              "open " + (folder / part_names[4]).string() + ": Invalid argument");
  }
  std::filesystem::remove(folder / part_names[4]);

  write_store({billing_file("01/02/93", "ONE", "R", "P", 10)});
  testing::FaultyFileSystem faulty;
  faulty.fail_reads = true;
  StoreReader failing(faulty, drives);
  failing.open("A:");
  EXPECT_EQ(failure_of([&] { failing.read_all([](const StoredRecord&) {}); }, ErrorSite::get_record),
            21);

  const auto resize_all = [&](std::uint64_t records) {
    for (std::size_t p = 0; p < part_count; ++p) {
      std::filesystem::resize_file(folder / part_names[p],
                                   records * static_cast<std::uint64_t>(part_files[p].record_length));
    }
  };
  resize_all(32768);
  EXPECT_EQ(failure_of([&] { reader.open("A:"); }, ErrorSite::count_billing_files), 34);
  resize_all(32767);
  reader.open("A:");
  EXPECT_EQ(reader.billing_file_count(), 32767);
}

}  // namespace
}  // namespace claimpad
