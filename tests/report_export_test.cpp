// The export: CLAIMS-C.CSV and BILLS-C.CSV byte for byte (header, quoting,
// CR LF, trailing blanks, code page 437 as UTF-8, ISO dates, running
// balances, states and ages), BILLS-C.CSV adding up to the summary, all
// three files owner-only and written beside their names first; and a
// failure at every step shown on the screen, with each file the old one or
// the new one, as the screen says. (The workbook's cells are read back in
// report_workbook_test.cpp.)

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "report/report_csv.h"
#include "support/pass_through_file_system.h"
#include "support/csv_reading.h"
#include "support/report_flow_fixture.h"
#include "support/screen_figures.h"
#include "support/temporary_folder.h"

namespace claimpad::testing {
namespace {

using report::StepKind;

// A store without the seventh part: the follow-up columns are empty.
const std::string mixed_store_bills_csv =
    "file,date,date_iso,patient,reason,provider,account,total_charges,insurance_paid,own_paid,"
    "open_balance,state,age_days,claim_number,status,follow_up_date,follow_up_date_iso,note\r\n"
    "1,01/02/26,2026-01-02,SMITH,CHECKUP,DR JONES,ACC1,1000.00,200.00,50.00,750.00,open,62,,,,,\r\n"
    "2,13/45/93,,smith,XRAY, dr  jones,A2,500.00,100.00,25.50,374.50,open,,,,,,\r\n"
    "4,12/31/99,1999-12-31,DOE,CREDIT,DR WHO,,100.00,150.00,0.00,-50.00,credit,9561,,,,,\r\n"
    "5,3/3/2030,2030-03-03,FUTURE,,DR WHO,,300.00,0.00,0.00,300.00,open,0,,,,,\r\n"
    "7,2-5-2026,2026-02-05, Smith,FOLLOW-UP,Dr  Jones,,250.25,250.25,0.00,0.00,settled,28,,,,,\r\n"
    "9,10.1.25,2025-10-01,\"O'HARA, J\",\"LAB \"\"A\"\"\",\"DR, COMMA\",\"AC,9\",98765.43,0.00,0.01,"
    "98765.42,open,155,,,,,\r\n"
    "11,1/5/2025,2025-01-05,M\xC3\xBCLLER,THERAPY,DR WHO,,400.00,100.00,100.00,200.00,open,424,,,,,\r\n"
    "12,2/29/23,,M\xC3\x9CLLER,THERAPY,DR JONES,,80.00,0.00,30.00,50.00,open,,,,,,\r\n";

// One row per payment line, with the file's own columns repeated on each. The balance runs down
// the lines: file 2 owes 500.00, then 400.00 after 100.00, then 374.50 after 25.50. File 5 has no
// payment and still gets one row, with the payment columns empty and the full 300.00 as balance,
// so no billing file is missing here. File 9's row keeps its line number 3.
const std::string mixed_store_csv =
    "file,date,date_iso,patient,reason,provider,account,total_charges,line,payment_date,"
    "payment_date_iso,check,insurance,own,balance,claim_number,status,follow_up_date,"
    "follow_up_date_iso,note\r\n"
    "1,01/02/26,2026-01-02,SMITH,CHECKUP,DR JONES,ACC1,1000.00,1,01/20/26,2026-01-20,101,200.00,"
    "50.00,750.00,,,,,\r\n"
    "2,13/45/93,,smith,XRAY, dr  jones,A2,500.00,1,02/01/25,2025-02-01,,100.00,0.00,400.00,,,,,\r\n"
    "2,13/45/93,,smith,XRAY, dr  jones,A2,500.00,2,03/01/24,2024-03-01,7,0.00,25.50,374.50,,,,,\r\n"
    "4,12/31/99,1999-12-31,DOE,CREDIT,DR WHO,,100.00,1,1/5/2000,2000-01-05,,150.00,0.00,-50.00,,,,,\r\n"
    "5,3/3/2030,2030-03-03,FUTURE,,DR WHO,,300.00,,,,,,,300.00,,,,,\r\n"
    "7,2-5-2026,2026-02-05, Smith,FOLLOW-UP,Dr  Jones,,250.25,1,2/20/26,2026-02-20,,250.25,0.00,"
    "0.00,,,,,\r\n"
    "9,10.1.25,2025-10-01,\"O'HARA, J\",\"LAB \"\"A\"\"\",\"DR, COMMA\",\"AC,9\",98765.43,3,11/1/25,"
    "2025-11-01,55,0.00,0.01,98765.42,,,,,\r\n"
    "11,1/5/2025,2025-01-05,M\xC3\xBCLLER,THERAPY,DR WHO,,400.00,1,6/30/25,2025-06-30,,100.00,"
    "100.00,200.00,,,,,\r\n"
    "12,2/29/23,,M\xC3\x9CLLER,THERAPY,DR JONES,,80.00,1,13/01/25,,,0.00,30.00,50.00,,,,,\r\n";

// The real files, with one step of the export made to fail as a full disk
// or a read-only folder would; what was asked of it is logged.
//   "create CLAIMS", "create BILLS": making that CSV file's temporary file
//   "folder": making the workbook's private folder
//   "library": the workbook's folder gone before the library writes there
//   "write", "sync", "close": the first CSV file's bytes
//   "seal": the finished workbook
//   "rename CLAIMS-C.CSV", "rename BILLS-C.CSV", "rename CLAIMS-C.XLSX"
//   "sync folder": the current folder after the renames
class FailingExportFiles final : public PassThroughFileSystem {
 public:
  // One of the names listed above, matched whole; empty means that no step fails.
  std::string failing;
  // The calls in the order they came. Writes, syncs and closes are not logged, so the list shows
  // only files and folders being made, sealed, renamed and removed.
  std::vector<std::string> log;

  FileResult<MadeFile> create_temporary(const std::string& folder, const std::string& prefix,
                                        unsigned mode) override {
    // The prefix is cut at its first hyphen, so one that begins with CLAIMS-C.CSV matches "create
    // CLAIMS" whatever the drive letter. A creation made to fail returns before it is logged.
    if (failing == "create " + prefix.substr(0, prefix.find('-'))) {
      return {{}, FileStatus::failure("open", prefix, EROFS)};
    }
    FileResult<MadeFile> made = PassThroughFileSystem::create_temporary(folder, prefix, mode);
    log.push_back("create " + made.value.path);
    // Keeps the handle of the first temporary file only; the second CSV file finds it set and
    // leaves it alone.
    if (temporary_ < 0) temporary_ = made.value.handle;
    return made;
  }
  FileResult<std::string> create_temporary_folder(const std::string& folder,
                                                  const std::string& prefix) override {
    if (failing == "folder") return {{}, FileStatus::failure("mkdir", prefix, ENOSPC)};
    FileResult<std::string> made = PassThroughFileSystem::create_temporary_folder(folder, prefix);
    log.push_back("folder " + made.value);
    // The folder is still empty, so a plain remove takes it away. The caller is told that it was
    // made, and so goes on until the write into it fails.
    if (failing == "library") std::filesystem::remove(made.value);
    return made;
  }
  // Only the first CSV file's calls fail; the store is read as ever.
  FileResult<std::size_t> write_at(int handle, const void* buffer, std::size_t count,
                                   std::uint64_t offset) override {
    if (failing == "write" && handle == temporary_) {
      // The disk runs full halfway.
      const FileResult<std::size_t> half =
          PassThroughFileSystem::write_at(handle, buffer, count / 2, offset);
      // Gives back the bytes really written together with the error, as a partial write. The
      // status names no path, yet the failure test expects the temporary file's name on the
      // screen.
      return {half.value, FileStatus::failure("write", "", ENOSPC)};
    }
    return PassThroughFileSystem::write_at(handle, buffer, count, offset);
  }
  FileStatus sync(int handle) override {
    if (failing == "sync" && handle == temporary_) return FileStatus::failure("fsync", "", EIO);
    return PassThroughFileSystem::sync(handle);
  }
  FileStatus close(int handle) override {
    // Closes the real handle first, so that a close reported as failed does not leave a descriptor
    // open.
    const FileStatus closed = PassThroughFileSystem::close(handle);
    if (failing == "close" && handle == temporary_) return FileStatus::failure("close", "", EIO);
    return closed;
  }
  FileStatus rename(const std::string& from, const std::string& to) override {
    // Logged before the check, so a rename that is made to fail is in the log too. The failing
    // step is chosen by the target name, since the source is a temporary one.
    log.push_back("rename " + from + " " + to);
    if (failing == "rename " + to) return FileStatus::failure("rename", from, EROFS);
    return PassThroughFileSystem::rename(from, to);
  }
  // Not logged, which is why the expected list of a good export ends with the removal of the
  // private folder.
  FileStatus sync_folder(const std::string& folder) override {
    if (failing == "sync folder") return FileStatus::failure("fsync", folder, EIO);
    return PassThroughFileSystem::sync_folder(folder);
  }
  FileStatus seal(const std::string& path) override {
    log.push_back("seal " + path);
    if (failing == "seal") return FileStatus::failure("fsync", path, EIO);
    return PassThroughFileSystem::seal(path);
  }
  FileStatus remove(const std::string& path) override {
    log.push_back("remove " + path);
    return PassThroughFileSystem::remove(path);
  }
  FileStatus remove_folder(const std::string& path) override {
    log.push_back("remove folder " + path);
    return PassThroughFileSystem::remove_folder(path);
  }

 private:
  // Negative until a temporary file is made, so that no real handle matches before then.
  int temporary_ = -1;  // the first CSV file's
};

// In sorted order, because it is compared with the sorted list from other_files().
const std::vector<std::string> export_names = {"BILLS-C.CSV", "CLAIMS-C.CSV", "CLAIMS-C.XLSX"};

// Adds to the flow fixture a way to run the program on another file system, and helpers to tell
// old files from new and to spot leftovers.
class ReportExportTest : public ReportFlowTest {
 protected:
  // Replaces the fixture's program. The new one works on the very object passed, which is how its
  // log fills, so that object has to live as long as the program is used.
  void use_export_files(FileSystem& files) {
    program = std::make_unique<report::Program>(screen, files, drives, today);
  }
  // The names in the test folder other than the store and DRIVE.DAT, in order.
  std::vector<std::string> other_files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name != "C" && name != "DRIVE.DAT") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Each file gets contents that no export writes, so comparing bytes is enough to tell whether it
  // was replaced.
  void write_old_files() {
    write_file_bytes(folder / "CLAIMS-C.CSV", "old claims\r\n");
    write_file_bytes(folder / "BILLS-C.CSV", "old bills\r\n");
    write_file_bytes(folder / "CLAIMS-C.XLSX", "old workbook");
  }
  // An empty result is unequal to every number, so a figure that is not found fails the
  // comparison.
  std::optional<long long> summary_figure(const std::string& label) const {
    return labelled_figure(screen, 10, label);
  }
};

TEST_F(ReportExportTest, WritesEveryRowOfBothTablesByteForByteNamedByTheDrive) {
  write_store(mixed_store());
  const ReportRun run = run_keys("E");
  ASSERT_TRUE(waiting_in(run, StepKind::run_export)) << dump();
  EXPECT_EQ(read_file_bytes(folder / "CLAIMS-C.CSV"), mixed_store_csv);
  EXPECT_EQ(read_file_bytes(folder / "BILLS-C.CSV"), mixed_store_bills_csv);
  for (const std::string& name : export_names) {
    struct stat info {};
    ASSERT_EQ(::stat((folder / name).c_str(), &info), 0) << name;
    // The mask drops the file type bits. What is left must be exactly read and write for the
    // owner, with nothing for the group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << name << ": medical data is private";
  }
  EXPECT_EQ(other_files(), export_names) << "no temporary file or folder stays";
  EXPECT_EQ(text(1, 1, 17), " REPORTS - EXPORT");
  EXPECT_EQ(trimmed_row(6), "    WROTE THE EXPORT OF 8 BILLING FILES:");
  // The header row is not counted. Eight files give nine rows because file 2 has two payment
  // lines.
  EXPECT_EQ(trimmed_row(8), "    CLAIMS-C.CSV    9 ROWS, ONE PER PAYMENT LINE");
  EXPECT_EQ(trimmed_row(9), "    BILLS-C.CSV     8 ROWS, ONE PER BILLING FILE");
  EXPECT_EQ(trimmed_row(10), "    CLAIMS-C.XLSX   SUMMARY, BILLS, PAYMENTS AND AGING SHEETS");
  EXPECT_EQ(trimmed_row(12), "    IN THE FOLDER");
  // After the four blanks, 75 characters reach column 79 of the 80, so a longer path is expected
  // cut there.
  const std::string where = std::filesystem::current_path().string();
  EXPECT_EQ(trimmed_row(13), "    " + where.substr(0, 75)) << dump();
  EXPECT_EQ(trimmed_row(23), "E WRITES THEM AGAIN.");
}

TEST_F(ReportExportTest, EachDriveHasItsOwnFiles) {
  write_store(mixed_store());
  ASSERT_TRUE(waiting_in(run_keys("E"), StepKind::run_export)) << dump();
  // The same store as drive B: its export stands beside drive C's.
  std::filesystem::rename(folder / "C", folder / "B");
  // DRIVE.DAT names the drive, and so both the store folder that is read and the letter in the
  // export names.
  write_file_bytes(folder / "DRIVE.DAT", "B");
  const ReportRun run = run_keys("E");
  ASSERT_TRUE(waiting_in(run, StepKind::run_export)) << dump();
  EXPECT_EQ(read_file_bytes(folder / "CLAIMS-B.CSV"), mixed_store_csv);
  EXPECT_EQ(read_file_bytes(folder / "BILLS-B.CSV"), mixed_store_bills_csv);
  EXPECT_TRUE(std::filesystem::exists(folder / "CLAIMS-B.XLSX"));
  EXPECT_EQ(read_file_bytes(folder / "CLAIMS-C.CSV"), mixed_store_csv) << "drive C's stays";
  EXPECT_EQ(trimmed_row(8), "    CLAIMS-B.CSV    9 ROWS, ONE PER PAYMENT LINE") << dump();
}

// Every amount column of BILLS-C.CSV adds up to the summary's figure.
TEST_F(ReportExportTest, TheBillsAddUpToTheSummary) {
  write_store(mixed_store());
  ASSERT_TRUE(waiting_in(run_keys("E"), StepKind::run_export)) << dump();
  const std::vector<std::vector<std::string>> bills =
      read_csv(read_file_bytes(folder / "BILLS-C.CSV"));
  // The header and one row for each of the eight billing files.
  ASSERT_EQ(bills.size(), 9u);
  // Adds up one column in cents, over all rows or only those in the given state. Columns are found
  // by their header names, so their order does not matter; a name that is not there gives an index
  // past the end of the row, and at() throws.
  const auto sum = [&](const std::string& column, const std::string& state = "") {
    const std::size_t at = static_cast<std::size_t>(
        std::find(bills[0].begin(), bills[0].end(), column) - bills[0].begin());
    const std::size_t state_at = static_cast<std::size_t>(
        std::find(bills[0].begin(), bills[0].end(), "state") - bills[0].begin());
    long long cents = 0;
    for (std::size_t r = 1; r < bills.size(); ++r) {
      if (!state.empty() && bills[r][state_at] != state) continue;
      cents += shown_cents(bills[r].at(at));
    }
    return cents;
  };
  ASSERT_TRUE(waiting_in(run_keys("S"), StepKind::show_summary)) << dump();
  EXPECT_EQ(sum("total_charges"), summary_figure("TOTAL CHARGES")) << dump();
  EXPECT_EQ(sum("insurance_paid"), summary_figure("INSURANCE PAYMENTS"));
  EXPECT_EQ(sum("own_paid"), summary_figure("OWN PAYMENTS"));
  EXPECT_EQ(sum("open_balance", "open"), summary_figure("OPEN BALANCE"));
  // The open balances are checked against the other columns as well: 101,395.68 charged less
  // 800.25 and 205.51 paid is 100,389.92.
  EXPECT_EQ(sum("open_balance"), sum("total_charges") - sum("insurance_paid") - sum("own_paid"));
  // Credits are negative balances, here the -50.00 of file 4. Open and credit rows together make
  // the net: 100,439.92 less 50.00 is 100,389.92.
  EXPECT_EQ(sum("open_balance", "credit"), summary_figure("CREDITS"));
  EXPECT_EQ(sum("open_balance"), summary_figure("NET OWED"));
  EXPECT_EQ(sum("open_balance"), 10038992) << "the net owed of the store";
}

TEST_F(ReportExportTest, GoesThroughTemporariesBesideTheFilesAndReplacesTheOldOnes) {
  write_store(mixed_store());
  write_old_files();
  FailingExportFiles files;
  use_export_files(files);
  const ReportRun run = run_keys("E");
  ASSERT_TRUE(waiting_in(run, StepKind::run_export)) << dump();
  EXPECT_EQ(read_file_bytes(folder / "CLAIMS-C.CSV"), mixed_store_csv);
  EXPECT_EQ(read_file_bytes(folder / "BILLS-C.CSV"), mixed_store_bills_csv);
  EXPECT_EQ(read_file_bytes(folder / "CLAIMS-C.XLSX").substr(0, 2), "PK") << "a zip, the workbook";
  // Three things made, one seal, three renames and one folder removed.
  ASSERT_EQ(files.log.size(), 8u) << ::testing::PrintToString(files.log);
  // "create " and "folder " are both seven characters long, so the same cut leaves the path in all
  // three entries.
  const std::string claims = files.log[0].substr(7);
  const std::string bills = files.log[1].substr(7);
  const std::string private_folder = files.log[2].substr(7);
  // Only the start is compared, because the rest of a temporary name differs from run to run.
  // Being in the same folder keeps the rename within one file system, where it can replace the old
  // file in one step.
  EXPECT_EQ(claims.substr(0, 19), "./CLAIMS-C.CSV.new-") << "in the same folder";
  EXPECT_EQ(bills.substr(0, 18), "./BILLS-C.CSV.new-");
  EXPECT_EQ(private_folder.substr(0, 20), "./CLAIMS-C.XLSX.new-");
  // The workbook is sealed before any rename, so a failure up to then leaves all three old files.
  // The private folder goes last, as it is empty only once the workbook has been moved out.
  const std::vector<std::string> expected = {
      "seal " + private_folder + "/CLAIMS-C.XLSX",
      "rename " + claims + " CLAIMS-C.CSV",
      "rename " + bills + " BILLS-C.CSV",
      "rename " + private_folder + "/CLAIMS-C.XLSX CLAIMS-C.XLSX",
      "remove folder " + private_folder,
  };
  EXPECT_EQ(std::vector<std::string>(files.log.begin() + 3, files.log.end()), expected)
      << "every file whole before the first is put in place";
}

TEST_F(ReportExportTest, AFailedExportLeavesEachFileOldOrNewAndSaysWhich) {
  write_store(mixed_store());
  struct Case {
    const char* failing;
    const char* cause;
    int new_files;  // how many of CLAIMS-C.CSV, BILLS-C.CSV, CLAIMS-C.XLSX are new
  };
  // The renames run in the order CLAIMS, BILLS, workbook, so one number says which files are new:
  // with 1 only the claims have been replaced, with 2 the bills too. A cause that ends in ".new-"
  // is only the start of the message, as the rest of the name is not known beforehand.
  const Case cases[] = {
      {"create CLAIMS", "open CLAIMS-C.CSV: Read-only file system", 0},
      {"create BILLS", "open BILLS-C.CSV: Read-only file system", 0},
      {"folder", "mkdir CLAIMS-C.XLSX: No space left on device", 0},
      {"write", "write ./CLAIMS-C.CSV.new-", 0},
      {"sync", "fsync ./CLAIMS-C.CSV.new-", 0},
      {"close", "close ./CLAIMS-C.CSV.new-", 0},
      {"library", "write ./CLAIMS-C.XLSX.new-", 0},
      {"seal", "fsync ./CLAIMS-C.XLSX.new-", 0},
      {"rename CLAIMS-C.CSV", "rename ./CLAIMS-C.CSV.new-", 0},
      {"rename BILLS-C.CSV", "rename ./BILLS-C.CSV.new-", 1},
      {"rename CLAIMS-C.XLSX", "rename ./CLAIMS-C.XLSX.new-", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    write_old_files();
    FailingExportFiles files;
    files.failing = c.failing;
    use_export_files(files);
    const ReportRun run = run_keys("E");
    ASSERT_TRUE(waiting_in(run, StepKind::run_export)) << dump();
    EXPECT_EQ(read_file_bytes(folder / "CLAIMS-C.CSV"),
              c.new_files > 0 ? mixed_store_csv : "old claims\r\n");
    EXPECT_EQ(read_file_bytes(folder / "BILLS-C.CSV"),
              c.new_files > 1 ? mixed_store_bills_csv : "old bills\r\n");
    // Old in every case of the table: its rename is the last, and even the latest failure listed
    // is that rename itself.
    EXPECT_EQ(read_file_bytes(folder / "CLAIMS-C.XLSX"), "old workbook");
    EXPECT_EQ(other_files(), export_names) << "no temporary file or folder stays";
    EXPECT_EQ(trimmed_row(6), "    THE EXPORT FAILED:");
    // Compares just as many columns as the cause is long, which leaves out the changing end of a
    // temporary name.
    EXPECT_EQ(text(7, 5, static_cast<int>(std::string(c.cause).size())), c.cause) << dump();
    // Padded to the 13 characters of the longest name, so that the state begins in the same column
    // on each row.
    const char* names[] = {"CLAIMS-C.CSV ", "BILLS-C.CSV  ", "CLAIMS-C.XLSX"};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(trimmed_row(11 + i), std::string("    ") + names[i] + "   " +
                                         (i < c.new_files ? "IS NEW." : "IS AS IT WAS."))
          << dump();
    }
    EXPECT_EQ(trimmed_row(15), "    IN THE FOLDER");
  }
  // A folder that cannot be synced after the renames: the new files stand,
  // and the screen says they may not outlast a crash.
  {
    write_old_files();
    FailingExportFiles files;
    // The folder is synced after the three renames, so this failure cannot bring the old files
    // back. The screen must then report an error and new files together.
    files.failing = "sync folder";
    use_export_files(files);
    ASSERT_TRUE(waiting_in(run_keys("E"), StepKind::run_export)) << dump();
    EXPECT_EQ(read_file_bytes(folder / "CLAIMS-C.CSV"), mixed_store_csv);
    EXPECT_EQ(read_file_bytes(folder / "BILLS-C.CSV"), mixed_store_bills_csv);
    EXPECT_EQ(read_file_bytes(folder / "CLAIMS-C.XLSX").substr(0, 2), "PK");
    // The first 22 characters of the message for EIO; the dot is the current folder.
    EXPECT_EQ(text(7, 5, 22), "fsync .: Input/output ") << dump();
    EXPECT_EQ(trimmed_row(13), "    CLAIMS-C.XLSX   IS NEW, BUT MAY NOT OUTLAST A CRASH.");
    // Drops the program before the files object it works on goes out of scope with this block.
    program.reset();
  }
  // Once the fault is gone, the next export replaces the old files.
  write_old_files();
  // No failing step is set, so each call goes through to the real files.
  FailingExportFiles working;
  use_export_files(working);
  ASSERT_TRUE(waiting_in(run_keys("E"), StepKind::run_export)) << dump();
  EXPECT_EQ(read_file_bytes(folder / "CLAIMS-C.CSV"), mixed_store_csv);
  EXPECT_EQ(read_file_bytes(folder / "BILLS-C.CSV"), mixed_store_bills_csv);
  EXPECT_NE(read_file_bytes(folder / "CLAIMS-C.XLSX"), "old workbook");
}

TEST(CsvField, QuotesWhatNeedsItAndTurnsCodePage437IntoUtf8) {
  struct Case {
    std::string stored;
    std::string field;
  };
  // Trailing blanks and NULs are padding and are dropped, while leading blanks stay. A lone quote
  // becomes four: the opening one, the quote doubled, and the closing one. The literal after \xAA
  // is split because B is a hex digit and would be read as part of the escape.
  const Case cases[] = {
      {"SMITH     ", "SMITH"},
      {"  LEADING ", "  LEADING"},
      {std::string("NUL\0\0", 5), "NUL"},
      {"A,B", "\"A,B\""},
      {"SAY \"HI\"", "\"SAY \"\"HI\"\"\""},
      {"\"", "\"\"\"\""},
      {"\x81\x9a\xe1", "\xC3\xBC\xC3\x9C\xC3\x9F"},
      // Control codes are their glyphs, so no row is ever broken by one.
      {"A\rB\nC", "A\xE2\x99\xAA" "B\xE2\x97\x99" "C"},
      {"          ", ""},
  };
  for (const Case& c : cases) {
    // Starts with text already in place, to show that the field is appended and what stood before
    // it is kept.
    std::string out = "x,";
    report::append_text_field(out, c.stored);
    EXPECT_EQ(out, "x," + c.field) << c.stored;
  }
}

}  // namespace
}  // namespace claimpad::testing
