/*
 * Puts the report program in the place of this process; coming back from the start means that it
 * failed.
 */
#include "claimpad/report_command.h"

#include <cerrno>
#include <string>
#include <vector>

#include "claimpad/report_lookup.h"
#include "console/chain_program.h"
#include "core/failure.h"

namespace claimpad {

int run_report_command(int argc, char** argv, std::FILE* err) {
  std::vector<std::string> arguments = {"--print"};
  // The program name and the word "report" are dropped: "claimpad report aging B" passes on
  // --print, aging and B.
  for (int i = 2; i < argc; ++i) arguments.emplace_back(argv[i]);
  std::string why;
  try {
    const std::vector<std::string> folders = report_program_folders();
    // No store is open here, so the closing callback is empty.
    const ChainHandOff hand_off = chain_program("TALLYRUN", [] {}, folders);
    start_handed_off_program(hand_off, arguments);
    // Saved at once, before a later call can change errno.
    const int error = errno;
    why = describe_cause({"execve", hand_off.file_name, error});
  } catch (const RunTimeError& error) {
    why = failure_reason(error);
  }
  std::fprintf(err, "claimpad: the report program cannot be started: %s\n", why.c_str());
  return exit_failure;
}

}  // namespace claimpad
