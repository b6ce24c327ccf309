// The program started without a terminal: the options that only print, and
// the refusal to run with standard input or output that is no terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pipe_run.h"
#include "pty_session.h"

namespace claimpad::e2e {
namespace {

using Outcome = PipeOutcome;

// Wraps the shared pipe runner with the path of the program under test; the extra environment
// entries have the form NAME=value and may be left out.
Outcome run_claimpad(const std::vector<std::string>& arguments, const std::string& folder,
                             const std::vector<std::string>& environment = {}) {
  return e2e::run_without_terminal(claimpad_binary(), arguments, folder, environment);
}

TEST(CommandLine, HelpAndVersionPrintAndTouchNothing) {
  TempFolder folder;
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const Outcome help = run_claimpad({option}, folder.path());
    EXPECT_EQ(help.exit_code, 0);
    for (const char* part : {"Usage: claimpad [OPTION]", "-h, --help", "-V, --version",
                             "CLAIMPAD_DRIVE_A", "Exit status:", "Report bugs to: "}) {
      EXPECT_NE(help.out.find(part), std::string::npos) << part << "\n" << help.out;
    }
    // The output may land in a file or a pager, so it must hold no escape character.
    EXPECT_EQ(help.out.find('\x1b'), std::string::npos) << "no terminal codes";
    EXPECT_EQ(help.err, "");
  }

  for (const char* option : {"--version", "-V"}) {
    SCOPED_TRACE(option);
    const Outcome version = run_claimpad({option}, folder.path());
    EXPECT_EQ(version.exit_code, 0);
    // Takes the first line with its newline. Without any newline, npos + 1 wraps to 0 and the
    // empty string fails the comparison.
    EXPECT_EQ(version.out.substr(0, version.out.find('\n') + 1), "claimpad 3.21\n");
    // The leading newline pins the text to the start of a line.
    EXPECT_NE(version.out.find("\nCopyright (C) 2026 "), std::string::npos) << version.out;
    EXPECT_NE(version.out.find("\nLicense "), std::string::npos) << version.out;
    EXPECT_EQ(version.err, "");
  }

  // All four runs shared this folder, so one check at the end covers them.
  EXPECT_FALSE(read_file(folder.file("DRIVE.DAT")).has_value()) << "no file is made";
}

// --help names the folder each drive letter means now: the data home, or
// the folder a variable names.
TEST(CommandLine, HelpTellsTheFolderOfEachDrive) {
  TempFolder folder;
  // HOME decides where A and C lie, while the variable overrides B alone.
  const Outcome help = run_claimpad(
      {"--help"}, folder.path(),
      {"HOME=" + folder.path(), "CLAIMPAD_DRIVE_B=" + folder.file("bills")});
  // The two spaces and the newline make this match the end of the path too, so a longer path would
  // not pass.
  EXPECT_NE(help.out.find("  A:  " + drive_folder(folder.path(), 'A') + "\n"), std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("  B:  " + folder.file("bills") + "\n"), std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("  C:  " + drive_folder(folder.path(), 'C') + "\n"), std::string::npos)
      << help.out;
  EXPECT_FALSE(std::filesystem::exists(drive_folder(folder.path(), 'A'))) << "nothing is made";
}

TEST(CommandLine, WithoutATerminalItSaysSoOnOneLineAndFails) {
  TempFolder folder;
  const Outcome outcome = run_claimpad({}, folder.path());
  EXPECT_NE(outcome.exit_code, 0);
  EXPECT_EQ(outcome.out, "");
  // Must stop the test here: for an empty string, size() - 1 wraps round to npos, which is also
  // what find returns, so the next check would pass.
  ASSERT_FALSE(outcome.err.empty());
  // The first newline has to be the last character, which rules out a second line.
  EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line: " << outcome.err;
  EXPECT_FALSE(read_file(folder.file("DRIVE.DAT")).has_value()) << "nothing is opened";
}

TEST(CommandLine, AnUnknownOptionIsRefused) {
  TempFolder folder;
  // In each row the last argument is the one to be refused, as the message check relies on back().
  // The final row shows that a valid --help does not excuse a stray word after it.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--frobnicate"}, {"-x"}, {"stray"}, {"--help", "stray"}}) {
    const Outcome outcome = run_claimpad(arguments, folder.path());
    EXPECT_EQ(outcome.exit_code, 2);
    EXPECT_NE(outcome.err.find("'" + arguments.back() + "'"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("Try 'claimpad --help'"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
}

// A terminal that cannot place the cursor gets one line and nothing drawn.
TEST(CommandLine, ATerminalThatCannotPlaceTheCursorIsRefused) {
  TempFolder folder;
  // The empty entry stands for no TERM variable at all, which differs from TERM set to nothing.
  for (const char* term : {"", "TERM=", "TERM=dumb"}) {
    SCOPED_TRACE(term);
    SpawnOptions options;
    options.binary = claimpad_binary();
    options.environment = {"LANG=C.UTF-8", "HOME=" + folder.path()};
    if (*term != '\0') options.environment.push_back(term);
    options.folder = folder.path();
    PtySession session(options);
    // Waiting for the exit first means the output examined below is that of a finished run; a
    // program that stayed open would fail here.
    ASSERT_EQ(session.wait_exit(), 2);
    const std::string& output = session.output();
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << "nothing drawn: " << output;
    EXPECT_NE(output.find("claimpad: this terminal cannot place the cursor"), std::string::npos)
        << output;
    // A terminal may turn the newline into a carriage return and a newline, but the newline is
    // still the last character.
    EXPECT_EQ(output.find('\n'), output.size() - 1) << "one line: " << output;
    EXPECT_FALSE(read_file(folder.file("DRIVE.DAT")).has_value()) << "nothing is opened";
  }
}

}  // namespace
}  // namespace claimpad::e2e
