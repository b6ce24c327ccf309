// The report program's loop: every report key in either case, the way back
// to the main program, the data drive from DRIVE.DAT, failures of the store
// shown with every key still working, one read of the store per screen
// drawn and none for paging, nothing ever written, and the orderly end.

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "store/file_system.h"
#include "support/pass_through_file_system.h"
#include "support/report_flow_fixture.h"
#include "support/temporary_folder.h"

namespace claimpad::testing {
namespace {

using report::Outcome;
using report::StepKind;

// The real files, counting what the program asks of them.
class CountingFileSystem final : public PassThroughFileSystem {
 public:
  int shared_opens = 0, exclusive_opens = 0, reads = 0, writes = 0;

  FileResult<int> open_exclusive(const std::string& path) override {
    ++exclusive_opens;
    return PassThroughFileSystem::open_exclusive(path);
  }
  FileResult<int> open_shared(const std::string& path) override {
    ++shared_opens;
    return PassThroughFileSystem::open_shared(path);
  }
  FileResult<int> create_new(const std::string& path) override {
    ++writes;  // a new file is a write too
    return PassThroughFileSystem::create_new(path);
  }
  FileResult<std::size_t> read_at(int handle, void* buffer, std::size_t count,
                                  std::uint64_t offset) override {
    ++reads;
    return PassThroughFileSystem::read_at(handle, buffer, count, offset);
  }
  FileResult<std::size_t> write_at(int handle, const void* buffer, std::size_t count,
                                   std::uint64_t offset) override {
    ++writes;
    return PassThroughFileSystem::write_at(handle, buffer, count, offset);
  }
  FileStatus truncate(int handle, std::uint64_t length) override {
    ++writes;
    return PassThroughFileSystem::truncate(handle, length);
  }
  FileStatus remove(const std::string& path) override {
    ++writes;
    return PassThroughFileSystem::remove(path);
  }
};

// The real files, with every read of a part failing (the parts are the
// files opened shared).
class FailingPartReads final : public PassThroughFileSystem {
 public:
  FileResult<int> open_shared(const std::string& path) override {
    FileResult<int> opened = PassThroughFileSystem::open_shared(path);
    if (opened.ok()) shared.emplace(opened.value, path);
    return opened;
  }
  FileResult<std::size_t> read_at(int handle, void* buffer, std::size_t count,
                                  std::uint64_t offset) override {
    if (const auto found = shared.find(handle); found != shared.end()) {
      return {0, FileStatus::failure("read", found->second, EIO)};
    }
    return PassThroughFileSystem::read_at(handle, buffer, count, offset);
  }

 private:
  std::map<int, std::string> shared;  // the paths of the parts, by handle
};

class ReportFlowLoopTest : public ReportFlowTest {
 protected:
  // Whether a writer could take every part now: the report program holds
  // none of them.
  bool parts_free_for_a_writer() const {
    for (const char* name : report_part_names) {
      const int handle = posix_file_system().open_exclusive((folder / "C" / name).string()).value;
      if (handle < 0) return false;
      posix_file_system().close(handle);
    }
    return true;
  }
};

TEST_F(ReportFlowLoopTest, EveryReportKeyInEitherCaseLeadsToItsScreen) {
  write_store(mixed_store());
  struct Case {
    char key;
    StepKind kind;
    const char* title;
  };
  const Case cases[] = {
      {'s', StepKind::show_summary, "SUMMARY"},         {'o', StepKind::show_open_items, "OPEN ITEMS"},
      {'p', StepKind::show_by_provider, "BY PROVIDER"}, {'a', StepKind::show_by_patient, "BY PATIENT"},
      {'g', StepKind::show_aging, "AGING"},             {'y', StepKind::show_by_year, "BY YEAR"},
      {'e', StepKind::run_export, "EXPORT"},
  };
  for (const Case& c : cases) {
    for (char key : {c.key, static_cast<char>(c.key - 'a' + 'A')}) {
      SCOPED_TRACE(key);
      // From the open items, whose own keys come first, and from the years.
      for (const std::string& before : {std::string("O"), std::string("Y")}) {
        const ReportRun run = run_keys(before + std::string(1, key));
        ASSERT_TRUE(waiting_in(run, c.kind)) << dump();
        EXPECT_EQ(text(1, 12, static_cast<int>(std::string(c.title).size())), c.title);
      }
    }
  }
  // Keys that are no report key change nothing.
  const ReportRun run = run_keys("Gxq1\r");
  ASSERT_TRUE(waiting_in(run, StepKind::show_aging)) << dump();
}

TEST_F(ReportFlowLoopTest, MOrEscHandsBackToTheMainProgramFromEveryScreen) {
  write_store(mixed_store());
  for (const char* keys : {"m", "M", "\x1b", "OnM", "P\x1b", "Am", "G\x1b", "Ym", "Em"}) {
    SCOPED_TRACE(keys);
    const ReportRun run = run_keys(keys);
    ASSERT_TRUE(run.outcome.has_value()) << dump();
    EXPECT_EQ(run.outcome->kind, Outcome::Kind::hand_back);
  }
}

TEST_F(ReportFlowLoopTest, WithoutAChosenDriveItSaysSoAndGoesBack) {
  for (const char* drive_file : {"", "X"}) {
    SCOPED_TRACE(drive_file);
    write_file_bytes(folder / "DRIVE.DAT", drive_file);
    ReportRun run = run_keys("");
    ASSERT_TRUE(waiting_in(run, StepKind::show_failure)) << dump();
    EXPECT_EQ(trimmed_row(10), "    NO DATA DRIVE IS CHOSEN YET.");
    EXPECT_EQ(trimmed_row(12), "    M OR ESC GOES BACK TO THE MAIN PROGRAM, WHICH ASKS FOR ONE.");
    run = run_keys("Om");
    ASSERT_TRUE(run.outcome.has_value());
    EXPECT_EQ(run.outcome->kind, Outcome::Kind::hand_back);
  }
  // No DRIVE.DAT at all reads as no drive, as in the main program.
  std::filesystem::remove(folder / "DRIVE.DAT");
  ASSERT_TRUE(waiting_in(run_keys(""), StepKind::show_failure)) << dump();
}

TEST_F(ReportFlowLoopTest, AStoreThatCannotBeReadIsShownAndAKeyTriesAgain) {
  write_store(mixed_store());
  // A part that is no plain file cannot be opened.
  std::filesystem::remove(folder / "C" / "PART44.CLM");
  std::filesystem::create_directory(folder / "C" / "PART44.CLM");
  ReportRun run = run_keys("");
  ASSERT_TRUE(waiting_in(run, StepKind::show_failure)) << dump();
  EXPECT_EQ(trimmed_row(10), "    THE BILLING STORE CANNOT BE READ:");
  EXPECT_EQ(trimmed_row(12), "    Run-time error #21 at address 0000:0310");
  EXPECT_EQ(trimmed_row(13), "    open C/PART44.CLM: Invalid argument");
  EXPECT_EQ(trimmed_row(15),
            "    A REPORT KEY OR E TRIES AGAIN; M OR ESC GOES BACK TO THE MAIN PROGRAM.");

  std::filesystem::remove(folder / "C" / "PART44.CLM");
  write_store(mixed_store());
  run = run_keys("Po");
  ASSERT_TRUE(waiting_in(run, StepKind::show_open_items)) << dump();
  EXPECT_EQ(std::stoi(text(3, 1, 5)), 11);
}

// A store whose parts disagree is refused as the main program refuses it,
// and the screen says why in the store's own words.
TEST_F(ReportFlowLoopTest, AStoreWhosePartsDisagreeIsRefusedAndSaysWhy) {
  write_store(mixed_store());
  const auto first = folder / "C" / "PART11.CLM";
  std::filesystem::resize_file(first, std::filesystem::file_size(first) + 47);
  const ReportRun run = run_keys("");
  ASSERT_TRUE(waiting_in(run, StepKind::show_failure)) << dump();
  EXPECT_EQ(trimmed_row(12), "    Run-time error #21 at address 0000:0310");
  std::string told;
  for (int row = 13; row <= 22; ++row) told += text(row, 5, 75);
  EXPECT_NE(told.find("store refused: the parts disagree: C/PART11.CLM is "), std::string::npos)
      << dump();
  EXPECT_EQ(std::filesystem::file_size(first) % 93, 47u) << "nothing is written or cut";
}

TEST_F(ReportFlowLoopTest, ReadsTheStoreOncePerScreenDrawnAndNeverWrites) {
  write_store(mixed_store());
  CountingFileSystem files;
  program = std::make_unique<report::Program>(screen, files, drives, today);
  const std::string before = read_file_bytes(folder / "C" / "PART11.CLM");
  ASSERT_TRUE(waiting_in(run_keys(""), StepKind::show_summary));
  EXPECT_EQ(files.exclusive_opens, 1) << "DRIVE.DAT, as the main program reads it";
  EXPECT_EQ(files.shared_opens, 6);
  EXPECT_EQ(files.reads, 1 + 6) << "its byte, and one block of each part";
  // Again from the start: the summary and the open items read the store
  // once each; paging and re-ordering read nothing more.
  ASSERT_TRUE(waiting_in(run_keys("ONBLFD"), StepKind::show_open_items));
  EXPECT_EQ(files.shared_opens, 6 + 6 + 6);
  EXPECT_EQ(files.reads, 2 * (1 + 6) + 6);
  EXPECT_EQ(files.writes, 0);
  EXPECT_EQ(read_file_bytes(folder / "C" / "PART11.CLM"), before);
}

// The program keeps one reader from screen to screen; its parts, and their
// locks, go back at the end of every pass, a failed one too.
TEST_F(ReportFlowLoopTest, EveryPassGivesThePartsBackHoweverItEnds) {
  write_store(mixed_store());
  ASSERT_TRUE(waiting_in(run_keys(""), StepKind::show_summary)) << dump();
  EXPECT_TRUE(parts_free_for_a_writer());
  ASSERT_TRUE(waiting_in(run_keys("P"), StepKind::show_by_provider)) << dump();
  EXPECT_TRUE(parts_free_for_a_writer());

  FailingPartReads files;
  program = std::make_unique<report::Program>(screen, files, drives, today);
  ASSERT_TRUE(waiting_in(run_keys(""), StepKind::show_failure)) << dump();
  EXPECT_EQ(trimmed_row(12), "    Run-time error #21 at address 0000:0312") << dump();
  EXPECT_TRUE(parts_free_for_a_writer());
}

TEST_F(ReportFlowLoopTest, ABreakIsTheOrderlyEnd) {
  write_store(mixed_store());
  console.report_break();
  const ReportRun run = run_keys("");
  ASSERT_TRUE(run.outcome.has_value()) << dump();
  EXPECT_EQ(run.outcome->kind, Outcome::Kind::end);
  EXPECT_EQ(run.outcome->exit_code, 0);
}

}  // namespace
}  // namespace claimpad::testing
