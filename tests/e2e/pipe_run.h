// A program run with no terminal at all: /dev/null as its input, pipes for
// its output, and a session of its own, so it has no controlling terminal
// either; for the commands that must work from a script or cron.
#pragma once

#include <string>
#include <vector>

namespace claimpad::e2e {

struct PipeOutcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs `binary` with the arguments in `folder`. With `environment`, that is
// the whole environment; without, the test's own.
PipeOutcome run_without_terminal(const std::string& binary, const std::vector<std::string>& arguments,
                                 const std::string& folder,
                                 const std::vector<std::string>& environment = {});

}  // namespace claimpad::e2e
