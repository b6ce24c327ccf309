// The export: CLAIMS.CSV byte for byte (header, quoting, CR LF, trailing
// blanks, code page 437 as UTF-8, ISO dates, running balances), owner-only,
// written through a temporary file beside it; and every failure on the way
// shown on the screen with the old CLAIMS.CSV untouched.

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "report/report_csv.h"
#include "report/report_export_files.h"
#include "support/report_flow_fixture.h"
#include "support/temporary_folder.h"

namespace claimpad::testing {
namespace {

using report::StepKind;

// A store without the seventh part: its follow-up columns are empty.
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
class FailingExportFiles final : public report::ExportFiles {
 public:
  std::string failing;  // "create", "write", "sync", "close", "rename" or "folder"
  std::vector<std::string> log;

  int create_temporary(const std::string& folder, const std::string& prefix,
                       std::string& path) override {
    if (failing == "create") return refuse("open", EROFS, -1);
    const int handle = real_.create_temporary(folder, prefix, path);
    log.push_back("create " + path);
    return handle;
  }
  bool write(int handle, std::string_view bytes) override {
    if (failing == "write") {
      real_.write(handle, bytes.substr(0, bytes.size() / 2));  // the disk runs full halfway
      return refuse("write", ENOSPC, false);
    }
    return real_.write(handle, bytes);
  }
  bool sync(int handle) override {
    return failing == "sync" ? refuse("fsync", EIO, false) : real_.sync(handle);
  }
  bool close(int handle) override {
    const bool closed = real_.close(handle);
    return failing == "close" ? refuse("close", EIO, false) : closed;
  }
  bool rename(const std::string& from, const std::string& to) override {
    log.push_back("rename " + from + " " + to);
    return failing == "rename" ? refuse("rename", EROFS, false) : real_.rename(from, to);
  }
  bool sync_folder(const std::string& folder) override {
    return failing == "folder" ? refuse("fsync", EIO, false) : real_.sync_folder(folder);
  }
  void remove(const std::string& path) override {
    log.push_back("remove " + path);
    real_.remove(path);
  }
  FileFailure last_failure() const override { return injected_ ? failure_ : real_.last_failure(); }

 private:
  template <typename Result>
  Result refuse(const char* call, int error, Result result) {
    failure_ = {call, error};
    injected_ = true;
    return result;
  }
  report::ExportFiles& real_ = report::posix_export_files();
  FileFailure failure_;
  bool injected_ = false;
};

class ReportExportTest : public ReportFlowTest {
 protected:
  void use_export_files(report::ExportFiles& files) {
    program = std::make_unique<report::Program>(screen, posix_file_system(), drives, files, today);
  }
  // The names in the test folder other than the store and DRIVE.DAT.
  std::vector<std::string> other_files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name != "C" && name != "DRIVE.DAT") names.push_back(name);
    }
    return names;
  }
};

TEST_F(ReportExportTest, WritesEveryRowOfTheStoreByteForByte) {
  write_store(mixed_store());
  const ReportRun run = run_keys("E");
  ASSERT_TRUE(waiting_in(run, StepKind::run_export)) << dump();
  EXPECT_EQ(read_file_bytes(folder / "CLAIMS.CSV"), mixed_store_csv);
  struct stat info {};
  ASSERT_EQ(::stat((folder / "CLAIMS.CSV").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "medical data is private";
  EXPECT_EQ(other_files(), std::vector<std::string>{"CLAIMS.CSV"}) << "no temporary file stays";
  EXPECT_EQ(text(1, 1, 17), " REPORTS - EXPORT");
  EXPECT_EQ(trimmed_row(8), "    WROTE 9 ROWS FOR 8 BILLING FILES, AND THE HEADER, TO");
  const std::string where = std::filesystem::current_path().string() + "/CLAIMS.CSV";
  EXPECT_EQ(trimmed_row(10), "    " + where.substr(0, 75)) << dump();
  EXPECT_EQ(trimmed_row(23), "E WRITES IT AGAIN.");
}

TEST_F(ReportExportTest, GoesThroughATemporaryFileBesideItAndReplacesTheOldOne) {
  write_store(mixed_store());
  write_file_bytes(folder / "CLAIMS.CSV", "old export\r\n");
  FailingExportFiles files;
  use_export_files(files);
  const ReportRun run = run_keys("E");
  ASSERT_TRUE(waiting_in(run, StepKind::run_export)) << dump();
  EXPECT_EQ(read_file_bytes(folder / "CLAIMS.CSV"), mixed_store_csv);
  ASSERT_EQ(files.log.size(), 2u);
  const std::string temporary = files.log[0].substr(7);
  EXPECT_EQ(temporary.substr(0, 17), "./CLAIMS.CSV.new-") << "in the same folder";
  EXPECT_EQ(files.log[1], "rename " + temporary + " CLAIMS.CSV");
}

TEST_F(ReportExportTest, AFailedExportIsShownAndKeepsTheOldFile) {
  write_store(mixed_store());
  struct Case {
    const char* failing;
    const char* cause;
  };
  const Case cases[] = {
      {"create", "open CLAIMS.CSV: Read-only file system"},
      {"write", "write ./CLAIMS.CSV.new-"},
      {"sync", "fsync ./CLAIMS.CSV.new-"},
      {"close", "close ./CLAIMS.CSV.new-"},
      {"rename", "rename ./CLAIMS.CSV.new-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    write_file_bytes(folder / "CLAIMS.CSV", "old export\r\n");
    FailingExportFiles files;
    files.failing = c.failing;
    use_export_files(files);
    const ReportRun run = run_keys("E");
    ASSERT_TRUE(waiting_in(run, StepKind::run_export)) << dump();
    EXPECT_EQ(read_file_bytes(folder / "CLAIMS.CSV"), "old export\r\n");
    EXPECT_EQ(other_files(), std::vector<std::string>{"CLAIMS.CSV"}) << "the temporary file is gone";
    EXPECT_EQ(trimmed_row(8), "    THE EXPORT FAILED:");
    EXPECT_EQ(text(10, 5, static_cast<int>(std::string(c.cause).size())), c.cause) << dump();
    EXPECT_EQ(trimmed_row(14), "    CLAIMS.CSV IS AS IT WAS.");
  }
  // A folder that cannot be synced after the rename: the new file stands,
  // and the screen says it may not outlast a crash.
  {
    write_file_bytes(folder / "CLAIMS.CSV", "old export\r\n");
    FailingExportFiles files;
    files.failing = "folder";
    use_export_files(files);
    ASSERT_TRUE(waiting_in(run_keys("E"), StepKind::run_export)) << dump();
    EXPECT_EQ(read_file_bytes(folder / "CLAIMS.CSV"), mixed_store_csv);
    EXPECT_EQ(text(10, 5, 31), "fsync CLAIMS.CSV: Input/output ") << dump();
    EXPECT_EQ(trimmed_row(14), "    CLAIMS.CSV IS WRITTEN, BUT MAY NOT OUTLAST A CRASH.");
    program.reset();
  }
  // Once the fault is gone, the next export replaces the old file.
  FailingExportFiles working;
  use_export_files(working);
  ASSERT_TRUE(waiting_in(run_keys("E"), StepKind::run_export)) << dump();
  EXPECT_EQ(read_file_bytes(folder / "CLAIMS.CSV"), mixed_store_csv);
}

TEST(CsvField, QuotesWhatNeedsItAndTurnsCodePage437IntoUtf8) {
  struct Case {
    std::string stored;
    std::string field;
  };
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
    std::string out = "x,";
    report::append_text_field(out, c.stored);
    EXPECT_EQ(out, "x," + c.field) << c.stored;
  }
}

}  // namespace
}  // namespace claimpad::testing
