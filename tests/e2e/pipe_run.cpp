/*
 * Runs a program to its end with no terminal and hands back what it wrote and how it ended. The
 * child gets /dev/null as input and a pipe for each output; the parent reads both pipes to their
 * end, then collects the exit status.
 */
#include "pipe_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace claimpad::e2e {

namespace {

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

}  // namespace

PipeOutcome run_without_terminal(const std::string& binary, const std::vector<std::string>& arguments,
                                 const std::string& folder,
                                 const std::vector<std::string>& environment) {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("no pipe");
  std::vector<std::string> argv_text = {binary};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  // These pointers lead into argv_text, which must stay unchanged until the exec; the null ends
  // the list.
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
    // An empty list means the caller's own environment is inherited, not that the program gets
    // none.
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
  // Without closing the parent's write ends, read_all would never see end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  PipeOutcome outcome;
  outcome.out = read_all(out_pipe[0]);
  outcome.err = read_all(err_pipe[0]);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // Death by a signal becomes 128 plus its number, so SIGKILL (9) gives 137.
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

}  // namespace claimpad::e2e
