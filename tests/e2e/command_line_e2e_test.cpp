// The program started without a terminal: the options that only print, and
// the refusal to run with standard input or output that is no terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pty_session.h"

namespace claimpad::e2e {
namespace {

struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// Runs the program in `folder` with pipes for its output and /dev/null as
// its input, so it has no terminal at all.
// With `environment`, that is the whole environment; without, the test's own.
Outcome run_without_terminal(const std::vector<std::string>& arguments, const std::string& folder,
                             const std::vector<std::string>& environment = {}) {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("no pipe");
  const std::string binary = claimpad_binary();
  std::vector<std::string> argv_text = {binary};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int null_input = open("/dev/null", O_RDONLY);
    if (null_input < 0 || dup2(null_input, 0) < 0 || dup2(out_pipe[1], 1) < 0 ||
        dup2(err_pipe[1], 2) < 0 || chdir(folder.c_str()) != 0) {
      _exit(126);
    }
    setsid();  // no controlling terminal either
    if (environment.empty()) {
      execv(binary.c_str(), argv.data());
    } else {
      std::vector<std::string> env_text = environment;
      std::vector<char*> envp;
      for (std::string& e : env_text) envp.push_back(e.data());
      envp.push_back(nullptr);
      execve(binary.c_str(), argv.data(), envp.data());
    }
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  Outcome outcome;
  outcome.out = read_all(out_pipe[0]);
  outcome.err = read_all(err_pipe[0]);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  waitpid(child, &status, 0);
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

TEST(CommandLine, HelpAndVersionPrintAndTouchNothing) {
  TempFolder folder;
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const Outcome help = run_without_terminal({option}, folder.path());
    EXPECT_EQ(help.exit_code, 0);
    for (const char* part : {"Usage: claimpad [OPTION]", "-h, --help", "-V, --version",
                             "CLAIMPAD_DRIVE_A", "Exit status:", "Report bugs to: "}) {
      EXPECT_NE(help.out.find(part), std::string::npos) << part << "\n" << help.out;
    }
    EXPECT_EQ(help.out.find('\x1b'), std::string::npos) << "no terminal codes";
    EXPECT_EQ(help.err, "");
  }

  for (const char* option : {"--version", "-V"}) {
    SCOPED_TRACE(option);
    const Outcome version = run_without_terminal({option}, folder.path());
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out.substr(0, version.out.find('\n') + 1), "claimpad 3.21\n");
    EXPECT_NE(version.out.find("\nCopyright (C) 2026 "), std::string::npos) << version.out;
    EXPECT_NE(version.out.find("\nLicense "), std::string::npos) << version.out;
    EXPECT_EQ(version.err, "");
  }

  EXPECT_FALSE(read_file(folder.file("DRIVE.DAT")).has_value()) << "no file is made";
}

// --help names the folder each drive letter means now: the data home, or
// the folder a variable names.
TEST(CommandLine, HelpTellsTheFolderOfEachDrive) {
  TempFolder folder;
  const Outcome help = run_without_terminal(
      {"--help"}, folder.path(),
      {"HOME=" + folder.path(), "CLAIMPAD_DRIVE_B=" + folder.file("bills")});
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
  const Outcome outcome = run_without_terminal({}, folder.path());
  EXPECT_NE(outcome.exit_code, 0);
  EXPECT_EQ(outcome.out, "");
  ASSERT_FALSE(outcome.err.empty());
  EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line: " << outcome.err;
  EXPECT_FALSE(read_file(folder.file("DRIVE.DAT")).has_value()) << "nothing is opened";
}

TEST(CommandLine, AnUnknownOptionIsRefused) {
  TempFolder folder;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--frobnicate"}, {"-x"}, {"stray"}, {"--help", "stray"}}) {
    const Outcome outcome = run_without_terminal(arguments, folder.path());
    EXPECT_EQ(outcome.exit_code, 2);
    EXPECT_NE(outcome.err.find("'" + arguments.back() + "'"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("Try 'claimpad --help'"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
}

// A terminal that cannot place the cursor gets one line and nothing drawn.
TEST(CommandLine, ATerminalThatCannotPlaceTheCursorIsRefused) {
  TempFolder folder;
  for (const char* term : {"", "TERM=", "TERM=dumb"}) {
    SCOPED_TRACE(term);
    SpawnOptions options;
    options.binary = claimpad_binary();
    options.environment = {"LANG=C.UTF-8", "HOME=" + folder.path()};
    if (*term != '\0') options.environment.push_back(term);
    options.folder = folder.path();
    PtySession session(options);
    ASSERT_EQ(session.wait_exit(), 2);
    const std::string& output = session.output();
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << "nothing drawn: " << output;
    EXPECT_NE(output.find("claimpad: this terminal cannot place the cursor"), std::string::npos)
        << output;
    EXPECT_EQ(output.find('\n'), output.size() - 1) << "one line: " << output;
    EXPECT_FALSE(read_file(folder.file("DRIVE.DAT")).has_value()) << "nothing is opened";
  }
}

}  // namespace
}  // namespace claimpad::e2e
