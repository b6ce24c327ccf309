// claimpad report REPORT [DRIVE] [OPTION]...: one report of the report
// program on standard output, without the terminal.
//
// Only TALLYRUN.CHN is installed, and it cannot be run by itself, so this
// command loads it through the same trusted hand-off as the main menu's R
// (console/chain_program.h, looked for where report_lookup.h says) and
// starts it in this program's place as `TALLYRUN.CHN --print REPORT ...`.
// The report program then reads the arguments, prints, and sets the exit
// code (0, or 2 with one line on standard error).
#pragma once

#include <cstdio>
#include <string_view>

namespace claimpad {

inline constexpr std::string_view report_command = "report";

// Returns only when the report program could not be started: the exit code
// (2), after one line on `err`.
int run_report_command(int argc, char** argv, std::FILE* err);

}  // namespace claimpad
