// What the program is asked to do by its command line, and the texts of the
// options that only print (GNU style: --help and --version).
#pragma once

#include <string>
#include <string_view>

namespace claimpad {

class DataDrives;

enum class CommandAction { run, help, version, refuse };

struct Command {
  CommandAction action = CommandAction::run;
  std::string refusal;  // CommandAction::refuse: the one line for standard error
};

Command read_command_line(int argc, char** argv);

// The usage, the options, the folder each drive letter means now, the exit
// status and where to report bugs.
std::string help_text(const DataDrives& drives);
// The version, the copyright and the licence.
std::string version_text();

// Why the terminal named by TERM cannot run the program (one that cannot
// place the cursor: TERM unset, empty or "dumb"), or nothing when it can.
std::string terminal_refusal(const char* term);

}  // namespace claimpad
