// The store reader: one pass over every billing file in large reads, the
// main menu's count, short parts read as NUL bytes, damaged amounts told
// instead of ending the program, a shared open that a writer refuses, and
// failures as the numbered failures of the store.

#include "store/store_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/failure.h"
#include "store/data_drive.h"
#include "store/file_system.h"
#include "store/record_file.h"
#include "support/failures.h"
#include "support/faulty_file_system.h"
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

// Far more records than one block of any part holds, so the six buffers
// refill at different records and must still stay together.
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

// The count is the main menu's: the first part's length over 93, rounded
// half to even; a record that the other parts lack reads as NUL bytes.
TEST_F(StoreReaderTest, CountsAsTheMainMenuAndReadsMissingRecordsAsNul) {
  write_store({billing_file("01/02/93", "ONE", "R", "P", 10), billing_file("01/02/93", "TWO", "R", "P", 20)});
  const std::string first = testing::read_file_bytes(folder / part_names[0]);
  struct Case {
    std::size_t length;
    int count;
  };
  for (const Case& c : {Case{0, 0}, Case{46, 0}, Case{47, 1}, Case{93, 1}, Case{93 + 46, 1},
                        Case{93 + 47, 2}, Case{186, 2}, Case{186 + 46, 2}}) {
    testing::write_file_bytes(folder / part_names[0], first.substr(0, std::min(c.length, first.size())));
    std::filesystem::resize_file(folder / part_names[0], c.length);
    StoreReader reader(posix_file_system(), drives);
    reader.open("A:");
    EXPECT_EQ(reader.billing_file_count(), c.count) << c.length;
  }

  // Three records in the first part, one in each of the others.
  write_store({billing_file("01/02/93", "ONE", "R", "P", 10), billing_file("01/02/93", "TWO", "R", "P", 20),
               with_line(billing_file("01/02/93", "THREE", "R", "P", 30), 9, "9/9/99", "9", 1, 2)});
  for (std::size_t p = 1; p < 6; ++p) {
    const auto length = static_cast<std::uintmax_t>(part_files[p].record_length);
    std::filesystem::resize_file(folder / part_names[p], length);
  }
  const std::vector<BillingFile> read = read_all();
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[2].patient, "THREE     ");
  EXPECT_EQ(read[2].total_charges, 30);
  EXPECT_EQ(read[1].line(9).date, std::string(10, '\0'));
  EXPECT_EQ(read[2].line(9).insurance_payment, 0) << "NUL bytes are the double 0";
  EXPECT_EQ(read[2].account_number, std::string(15, '\0'));
  EXPECT_EQ(read[0].account_number, std::string(15, ' '));
}

TEST_F(StoreReaderTest, DamagedAmountsAreToldAndHeldAmountsRoundedToTheCent) {
  const double damaged[] = {std::nan(""), std::numeric_limits<double>::infinity(), 1e39, -1e300};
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
  write_store({with_line(billing_file("1/1/93", "X", "R", "P", 78067.34375), 2, "", "", 1e38, 0.004)});
  const std::vector<BillingFile> read = read_all();
  EXPECT_EQ(read[0].total_charges, 78067.34) << "a single-precision value, held to the cent";
  EXPECT_EQ(read[0].line(2).insurance_payment, 1e38);
  EXPECT_EQ(read[0].line(2).own_payment, 0);
}

TEST_F(StoreReaderTest, BlankTextsAreBlanksOrNul) {
  write_store({testing::deleted_file(), billing_file("", "", "", "", 0, "X"),
               with_line(testing::deleted_file(), 6, "", "1", 0, 0)});
  std::filesystem::resize_file(folder / part_names[5], 0);  // account numbers of NULs
  StoreReader reader(posix_file_system(), drives);
  reader.open("A:");
  std::vector<bool> blank;
  reader.read_all([&](const StoredRecord& record) { blank.push_back(stored_texts_are_blank(record)); });
  // The second one's account number reads as NULs now, which are blank.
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

  const int writer = posix_file_system().open_exclusive((folder / part_names[3]).string());
  ASSERT_GE(writer, 0);
  StoreReader reader(posix_file_system(), drives);
  EXPECT_EQ(failure_of([&] { reader.open("A:"); }, ErrorSite::open_random), 21);
  posix_file_system().close(writer);
  EXPECT_EQ(failure_of([&] { reader.open("A:"); }), 0);
}

TEST_F(StoreReaderTest, FailuresAreTheStoresNumberedFailures) {
  write_store({billing_file("01/02/93", "ONE", "R", "P", 10)});
  std::filesystem::remove(folder / part_names[4]);
  StoreReader reader(posix_file_system(), drives);
  try {
    reader.open("A:");
    ADD_FAILURE() << "a missing part opened";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, 21);
    EXPECT_EQ(describe_cause(error.cause), "open " + (folder / part_names[4]).string() +
                                               ": No such file or directory");
  }

  write_store({billing_file("01/02/93", "ONE", "R", "P", 10)});
  testing::FaultyFileSystem faulty;
  faulty.fail_reads = true;
  StoreReader failing(faulty, drives);
  failing.open("A:");
  EXPECT_EQ(failure_of([&] { failing.read_all([](const StoredRecord&) {}); }, ErrorSite::get_record),
            21);

  std::filesystem::resize_file(folder / part_names[0], 93ull * 32767 + 47);
  EXPECT_EQ(failure_of([&] { reader.open("A:"); }, ErrorSite::count_billing_files), 34);
  std::filesystem::resize_file(folder / part_names[0], 93ull * 32767 + 46);
  reader.open("A:");
  EXPECT_EQ(reader.billing_file_count(), 32767);
}

}  // namespace
}  // namespace claimpad
