// The program started without a terminal: the options that only print, and
// the refusal to run with standard input or output that is no terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
Outcome run_without_terminal(const std::vector<std::string>& arguments, const std::string& folder) {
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
    execv(binary.c_str(), argv.data());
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
  const Outcome help = run_without_terminal({"--help"}, folder.path());
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("Usage: claimpad"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("CLAIMPAD_DRIVE_A"), std::string::npos) << help.out;
  EXPECT_EQ(help.out.find('\x1b'), std::string::npos) << "no terminal codes";
  EXPECT_EQ(help.err, "");

  const Outcome version = run_without_terminal({"--version"}, folder.path());
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "claimpad 3.21\n");
  EXPECT_EQ(version.err, "");

  EXPECT_FALSE(read_file(folder.file("DRIVE.DAT")).has_value()) << "no file is made";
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
  const Outcome outcome = run_without_terminal({"--frobnicate"}, folder.path());
  EXPECT_NE(outcome.exit_code, 0);
  EXPECT_NE(outcome.err.find("--frobnicate"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out, "");
}

}  // namespace
}  // namespace claimpad::e2e
