#include "report/report_hand_back.h"

#include <unistd.h>

#include <cstdlib>

namespace claimpad::report {

std::string main_program() {
  const char* named = std::getenv("CLAIMPAD_PROGRAM");
  return named != nullptr && *named != '\0' ? named : "claimpad";
}

void start_main_program(const std::string& program) {
  std::string argument0 = program;
  char* argv[] = {argument0.data(), nullptr};
  // A name with a "/" is started as it is, one without is looked up on PATH.
  ::execvp(argument0.c_str(), argv);
}

}  // namespace claimpad::report
