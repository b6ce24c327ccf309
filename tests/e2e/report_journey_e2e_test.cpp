// The report program met through the real main program in a pseudo-terminal:
// the main menu's R key starts TALLYRUN.CHN, the summary, the open items and
// the export are shown, and Esc comes back to a fresh main menu with the
// same count. Also the report program alone: a today it refuses before the
// terminal is touched, and a way back that cannot start. And every report
// without a terminal: `claimpad report` through the hand-off, and
// `tallyrun --print` in the build tree, with the figures the screens show.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hand_made_parts.h"
#include "pipe_run.h"
#include "pty_session.h"

namespace claimpad::e2e {
namespace {

std::string twice(const std::string& record) { return record + record; }

class ReportJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    write_bytes(folder.file("DRIVE.DAT"), "C");
    const std::string drive = drive_folder(folder.path(), 'C');
    std::filesystem::create_directories(drive);
    // Two billing files; their lines 2 to 9, check numbers and account
    // numbers are blanks and zeros.
    const std::string parts[] = {
        first_record("01/02/26", "SMITH", "DR JONES", 1000, "01/20/26", 200, 50) +
            first_record("11/01/25", "DOE", "DR WHO", 300, "", 0, 0),
        twice(blank_lines(3)), twice(blank_lines(3)), twice(blank_lines(2)),
        twice(std::string(72, ' ')), twice(std::string(15, ' '))};
    for (int i = 0; i < 6; ++i) write_bytes(drive + "/" + part_names[i], parts[i]);
    // The report program as the README's run command leaves it: beside
    // DRIVE.DAT, owner-only.
    std::filesystem::copy_file(TALLYRUN_CHN_FILE, folder.file("TALLYRUN.CHN"));
    ASSERT_EQ(chmod(folder.file("TALLYRUN.CHN").c_str(), 0700), 0);
  }

  SpawnOptions options(const std::string& binary) const {
    SpawnOptions spawn;
    spawn.binary = binary;
    spawn.environment = test_environment(folder.path());
    spawn.environment.push_back("CLAIMPAD_TODAY=2026-03-05");
    spawn.folder = folder.path();
    return spawn;
  }

  TempFolder folder;
};

TEST_F(ReportJourney, FromTheMainMenuToTheReportsAndBack) {
  PtySession session(options(claimpad_binary()));
  ASSERT_TRUE(session.wait_for_text(24, 55, "NUMBER OF FILES:  2")) << session.dump();

  session.send("R");
  ASSERT_TRUE(session.wait_for_texts({
      {1, 1, " REPORTS - SUMMARY"},
      {1, 64, "AS OF 03/05/2026"},
      {3, 10, "BILLING FILES                                2"},
      {5, 10, "TOTAL CHARGES                         1,300.00"},
      {8, 10, "OPEN BALANCE                          1,050.00"},
      {10, 10, "NET OWED                              1,050.00"},
      {12, 10, "OPEN FILES                                   2"},
      {24, 2, "S/SUMMARY"},
  })) << session.dump();
  EXPECT_EQ(session.background(1, 40), 4) << "white on red bars";
  EXPECT_EQ(session.foreground(1, 40), 15);
  EXPECT_EQ(session.background(12, 40), 1) << "on a blue screen";

  session.send("O");
  ASSERT_TRUE(session.wait_for_texts({
      {1, 1, " REPORTS - OPEN ITEMS, OLDEST FIRST"},
      {3, 1, "    2 11/01/25 DOE       "},
      {3, 64, "      300.00  124"},
      {4, 1, "    1 01/02/26 SMITH     "},
      {4, 64, "      750.00   62"},
  })) << session.dump();

  session.send("E");
  ASSERT_TRUE(session.wait_for_text(6, 5, "WROTE THE EXPORT OF 2 BILLING FILES:")) << session.dump();
  EXPECT_EQ(session.text(8, 5, 46), "CLAIMS-C.CSV    2 ROWS, ONE PER PAYMENT LINE  ");
  const std::optional<std::string> csv = read_file(folder.file("CLAIMS-C.CSV"));
  ASSERT_TRUE(csv.has_value());
  EXPECT_EQ(csv->substr(csv->find("\r\n") + 2),
            "1,01/02/26,2026-01-02,SMITH,CHECKUP,DR JONES,,1000.00,1,01/20/26,2026-01-20,,200.00,"
            "50.00,750.00,,,,,\r\n"
            "2,11/01/25,2025-11-01,DOE,CHECKUP,DR WHO,,300.00,,,,,,,300.00,,,,,\r\n");

  session.send("\x1b");
  ASSERT_TRUE(session.wait_for_texts({
      {24, 55, "NUMBER OF FILES:  2"},
      {8, 7, "                     MEDICAL BILLING TRACKER                      "},
      {1, 1, std::string(20, ' ')},  // a fresh main menu
  })) << session.dump();
  session.send("Q");
  ASSERT_EQ(session.wait_exit(), 0) << session.dump();
  EXPECT_EQ(terminal_given_back_faults(session), "");
}

// Without TALLYRUN.CHN in the current folder, R finds the report program
// beside the program (the build tree) or in ../libexec/claimpad from the
// program's real path (an installed copy, here started through a link), and
// the report program comes back to the program that started it.
TEST_F(ReportJourney, TheReportProgramIsFoundBesideOrBelowTheProgramFromAnyFolder) {
  std::filesystem::remove(folder.file("TALLYRUN.CHN"));
  const std::string prefix = folder.file("prefix");
  std::filesystem::create_directories(prefix + "/bin");
  std::filesystem::create_directories(prefix + "/libexec/claimpad");
  std::filesystem::copy_file(claimpad_binary(), prefix + "/bin/claimpad");
  std::filesystem::copy_file(TALLYRUN_CHN_FILE, prefix + "/libexec/claimpad/TALLYRUN.CHN");
  ASSERT_EQ(chmod((prefix + "/libexec/claimpad/TALLYRUN.CHN").c_str(), 0644), 0);
  std::filesystem::create_directories(folder.file("links"));
  std::filesystem::create_symlink(prefix + "/bin/claimpad", folder.file("links/claimpad"));

  for (const std::string& binary : {claimpad_binary(), folder.file("links/claimpad")}) {
    SCOPED_TRACE(binary);
    PtySession session(options(binary));
    ASSERT_TRUE(session.wait_for_text(24, 55, "NUMBER OF FILES:  2")) << session.dump();
    session.send("R");
    ASSERT_TRUE(session.wait_for_text(1, 1, " REPORTS - SUMMARY")) << session.dump();
    session.send("M");
    ASSERT_TRUE(session.wait_for_text(24, 55, "NUMBER OF FILES:  2")) << session.dump();
    session.send("Q");
    ASSERT_EQ(session.wait_exit(), 0) << session.dump();
  }
  EXPECT_FALSE(std::filesystem::exists(folder.file("TALLYRUN.CHN"))) << "nothing was copied";
}

TEST_F(ReportJourney, AWayBackThatCannotStartGivesTheTerminalBackAndSaysWhy) {
  SpawnOptions spawn = options(TALLYRUN_BINARY);
  spawn.environment.push_back("CLAIMPAD_PROGRAM=" + folder.file("no-such-program"));
  PtySession session(spawn);
  ASSERT_TRUE(session.wait_for_text(1, 1, " REPORTS - SUMMARY")) << session.dump();
  session.send("M");
  ASSERT_EQ(session.wait_exit(), 2) << session.dump();
  EXPECT_NE(session.output().find("tallyrun: cannot go back to the main program " +
                                  folder.file("no-such-program") +
                                  ": No such file or directory\r\n"),
            std::string::npos)
      << session.dump();
  EXPECT_EQ(terminal_given_back_faults(session), "");
}

// Another copy holds the store: the report program shows why it cannot read
// it, as before, and once the terminal is given back one line on standard
// error names the drive and its folder.
TEST_F(ReportJourney, AStoreInUseIsToldOnStandardErrorAtTheEnd) {
  const std::string drive = drive_folder(folder.path(), 'C');
  const int held = ::open((drive + "/PART11.CLM").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0) << "the other copy's lock";
  SpawnOptions spawn = options(TALLYRUN_BINARY);
  spawn.environment.push_back("CLAIMPAD_PROGRAM=" + folder.file("no-such-program"));
  PtySession session(spawn);
  ASSERT_TRUE(session.wait_for_text(10, 5, "THE BILLING STORE CANNOT BE READ:")) << session.dump();
  session.send("M");
  ASSERT_EQ(session.wait_exit(), 2) << session.dump();
  ::close(held);
  const std::string line = "tallyrun: drive C (" +
                           std::filesystem::path(drive).lexically_normal().string() +
                           ") is in use: another copy of CLAIMPAD holds it\r\n";
  const std::size_t at = session.output().find(line);
  ASSERT_NE(at, std::string::npos) << session.output();
  EXPECT_GT(at, session.output().rfind("\x1b[?25h")) << "after the terminal is given back";
}

// Once the other copy has let go, a try that reads the store says nothing.
TEST_F(ReportJourney, AStoreNoLongerInUseIsNotTold) {
  const std::string drive = drive_folder(folder.path(), 'C');
  const int held = ::open((drive + "/PART11.CLM").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  SpawnOptions spawn = options(TALLYRUN_BINARY);
  spawn.environment.push_back("CLAIMPAD_PROGRAM=" + folder.file("no-such-program"));
  PtySession session(spawn);
  ASSERT_TRUE(session.wait_for_text(10, 5, "THE BILLING STORE CANNOT BE READ:")) << session.dump();
  ::close(held);
  session.send("S");
  ASSERT_TRUE(session.wait_for_text(1, 1, " REPORTS - SUMMARY")) << session.dump();
  session.send("M");
  ASSERT_EQ(session.wait_exit(), 2) << session.dump();
  EXPECT_EQ(session.output().find("is in use"), std::string::npos) << session.output();
}

TEST_F(ReportJourney, ATodayThatIsNoDateIsRefusedBeforeTheTerminalIsTouched) {
  for (const char* today : {"2026-02-30", "03/05/2026", ""}) {
    SCOPED_TRACE(today);
    SpawnOptions spawn = options(TALLYRUN_BINARY);
    spawn.environment.back() = std::string("CLAIMPAD_TODAY=") + today;
    PtySession session(spawn);
    ASSERT_EQ(session.wait_exit(), 2) << session.dump();
    EXPECT_EQ(session.output(), std::string("tallyrun: CLAIMPAD_TODAY must be a real date as "
                                            "YYYY-MM-DD, not \"") + today + "\"\r\n")
        << "one line and not a byte for the screen";
    EXPECT_EQ(session.modes_now().c_lflag, session.modes_at_start().c_lflag);
    EXPECT_EQ(session.modes_now().c_iflag, session.modes_at_start().c_iflag);
  }
}

// What the summary screen of the journey above shows, printed by the
// installed command with no terminal at all, and by the report program of
// the build tree byte for byte the same, in every format.
TEST_F(ReportJourney, ClaimpadReportPrintsWithoutATerminal) {
  const std::vector<std::string> environment = options(claimpad_binary()).environment;
  const PipeOutcome summary =
      run_without_terminal(claimpad_binary(), {"report", "summary"}, folder.path(), environment);
  EXPECT_EQ(summary.exit_code, 0) << summary.err;
  EXPECT_EQ(summary.err, "");
  EXPECT_EQ(summary.out,
            "SUMMARY, DRIVE C:, AS OF 03/05/2026\n"
            "\n"
            "BILLING FILES              2\n"
            "TOTAL CHARGES       1,300.00\n"
            "INSURANCE PAYMENTS    200.00\n"
            "OWN PAYMENTS           50.00\n"
            "OPEN BALANCE        1,050.00\n"
            "CREDITS                 0.00\n"
            "NET OWED            1,050.00\n"
            "OPEN FILES                 2\n"
            "SETTLED FILES              0\n"
            "FILES IN CREDIT            0\n"
            "DUE FOR FOLLOW-UP          0\n"
            "DAMAGED RECORDS            0\n");
  const PipeOutcome open = run_without_terminal(
      claimpad_binary(), {"report", "open", "C", "--format", "csv"}, folder.path(), environment);
  EXPECT_EQ(open.exit_code, 0) << open.err;
  EXPECT_EQ(open.out,
            "file,date,patient,provider,charges,paid,open,age_days\r\n"
            "2,11/01/25,DOE,DR WHO,300.00,0.00,300.00,124\r\n"
            "1,01/02/26,SMITH,DR JONES,1000.00,250.00,750.00,62\r\n");
  for (const std::string report : {"summary", "open", "providers", "patients", "aging", "years"}) {
    for (const std::string format : {"text", "csv", "json"}) {
      SCOPED_TRACE(report + " " + format);
      const PipeOutcome installed = run_without_terminal(
          claimpad_binary(), {"report", report, "--format", format}, folder.path(), environment);
      const PipeOutcome built = run_without_terminal(
          TALLYRUN_BINARY, {"--print", report, "--format", format}, folder.path(), environment);
      EXPECT_EQ(installed.exit_code, 0) << installed.err;
      EXPECT_EQ(built.exit_code, 0) << built.err;
      EXPECT_FALSE(installed.out.empty());
      EXPECT_EQ(installed.out, built.out);
      EXPECT_EQ(installed.out.find('\x1b'), std::string::npos) << "no terminal codes";
    }
  }
}

// Started in a terminal, the print still leaves it alone: no byte for the
// screen, the terminal's modes as they were.
TEST_F(ReportJourney, ThePrintInATerminalLeavesTheTerminalAlone) {
  SpawnOptions spawn = options(TALLYRUN_BINARY);
  spawn.arguments = {"--print", "aging"};
  PtySession session(spawn);
  ASSERT_EQ(session.wait_exit(), 0) << session.dump();
  EXPECT_TRUE(session.output().starts_with("AGING OF THE OPEN FILES, DRIVE C:, AS OF 03/05/2026\r\n"))
      << session.output();
  EXPECT_EQ(session.output().find('\x1b'), std::string::npos) << session.output();
  EXPECT_EQ(session.modes_now().c_lflag, session.modes_at_start().c_lflag);
  EXPECT_EQ(session.modes_now().c_iflag, session.modes_at_start().c_iflag);
  EXPECT_EQ(session.modes_now().c_oflag, session.modes_at_start().c_oflag);
}

// The installed layout, from another folder: the report program below the
// program's real path; and the refusals, each one line and exit code 2.
TEST_F(ReportJourney, ClaimpadReportFindsTheInstalledReportProgramAndRefusesInOneLine) {
  const std::vector<std::string> environment = options(claimpad_binary()).environment;
  std::filesystem::remove(folder.file("TALLYRUN.CHN"));
  const std::string prefix = folder.file("prefix");
  std::filesystem::create_directories(prefix + "/bin");
  std::filesystem::create_directories(prefix + "/libexec/claimpad");
  std::filesystem::copy_file(claimpad_binary(), prefix + "/bin/claimpad");
  const std::string installed = prefix + "/libexec/claimpad/TALLYRUN.CHN";
  std::filesystem::copy_file(TALLYRUN_CHN_FILE, installed);
  ASSERT_EQ(chmod(installed.c_str(), 0644), 0);
  std::filesystem::create_directories(folder.file("elsewhere"));
  PipeOutcome outcome = run_without_terminal(prefix + "/bin/claimpad", {"report", "aging", "c:"},
                                             folder.file("elsewhere"), environment);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_TRUE(outcome.out.starts_with("AGING OF THE OPEN FILES, DRIVE C:, AS OF 03/05/2026\n"))
      << outcome.out;
  EXPECT_NE(outcome.out.find("\nTOTAL              2      1,050.00\n"), std::string::npos)
      << outcome.out;

  // The report program's own refusal comes through as it is.
  outcome = run_without_terminal(prefix + "/bin/claimpad", {"report", "totals"}, folder.path(),
                                 environment);
  EXPECT_EQ(outcome.exit_code, 2);
  EXPECT_EQ(outcome.out, "");
  EXPECT_TRUE(outcome.err.starts_with("tallyrun: no report 'totals'; ")) << outcome.err;
  EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;

  // One that others may change is not started, and neither is none at all.
  const auto expect_not_started = [&](const std::string& why) {
    const PipeOutcome refused = run_without_terminal(prefix + "/bin/claimpad", {"report", "summary"},
                                                     folder.path(), environment);
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(refused.err.starts_with("claimpad: the report program cannot be started: "))
        << refused.err;
    EXPECT_NE(refused.err.find(why), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find('\n'), refused.err.size() - 1) << refused.err;
  };
  ASSERT_EQ(chmod(installed.c_str(), 0666), 0);
  expect_not_started("may be changed by group or others");
  std::filesystem::remove(installed);
  expect_not_started("No such file or directory");
}

}  // namespace
}  // namespace claimpad::e2e
