// Where the main menu's R key looks for the report program, in order: the
// current folder (beside DRIVE.DAT), then the folder of this program's own
// real path (the build tree), then ../libexec/claimpad from there (an
// installed copy, however it was started).
#pragma once

#include <string>
#include <vector>

namespace claimpad {

std::vector<std::string> report_program_folders();

// This program's own real path (from /proc/self/exe), whatever link or
// folder it was started through; empty when the system does not say.
std::string own_program_path();

}  // namespace claimpad
