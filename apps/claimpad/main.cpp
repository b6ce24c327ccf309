// The program entry: the memory check, the terminal, the loop of screens, and
// the one place where every end of the program is handled.

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "claimpad/command_line.h"
#include "claimpad/find_command.h"
#include "claimpad/flow.h"
#include "claimpad/program.h"
#include "claimpad/report_command.h"
#include "claimpad/report_lookup.h"
#include "claimpad/store_command.h"
#include "console/chain_program.h"
#include "console/error_report.h"
#include "console/terminal.h"
#include "console/text_screen.h"
#include "core/failure.h"
#include "store/data_drive.h"
#include "store/drive_key.h"
#include "store/file_system.h"
#include "store/store_in_use.h"

namespace {

using namespace claimpad;

// Prints the report of a failure; a failure while reporting gets its own
// report, and a break while reporting stops the report.
void report_failure(TextScreen& screen, RunTimeError error) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    try {
      print_error_report(screen, error);
      return;
    } catch (const RunTimeError& next) {
      error = next;
    } catch (const ProgramEnd&) {
      return;
    }
  }
}

// Closes the files, shows the cursor where the model has it, brings the
// terminal up to date and gives it back.
void finish(Program& program, Terminal& terminal) {
  program.files.close_file(0);
  program.screen.show_cursor(1);
  try {
    program.screen.present();
  } catch (...) {
    // The terminal is gone; there is nothing left to show.
  }
  terminal.restore();
}

// Once the terminal is given back, on lines of their own below the report
// the screen shows: a failure's notice (why a store was refused), a store
// that another copy holds and a refusal of ours always; with CLAIMPAD_DEBUG
// set, also what the system said, naming the call, the file and the
// system's message.
void tell_cause(const RunTimeError& error, unsigned char drive_key) {
  std::string lines;
  if (!error.notice.empty()) lines += "claimpad: " + error.notice + "\n";
  if (held_by_another_copy(error.cause)) {
    lines += store_in_use_line("claimpad", drive_prefix(drive_key), error.cause);
  }
  const char* debug = std::getenv("CLAIMPAD_DEBUG");
  const bool debugging = debug != nullptr && *debug != '\0';
  const std::string cause = describe_cause(error.cause);
  if (!cause.empty() && (debugging || is_always_told(error.cause))) {
    lines += "claimpad: run-time error " + std::to_string(error.number) + ": " + cause + "\n";
  }
  if (!lines.empty()) std::fprintf(stderr, "\n%s", lines.c_str());
}

int fail(Program& program, Terminal& terminal, const RunTimeError& error) {
  report_failure(program.screen, error);
  finish(program, terminal);
  tell_cause(error, program.drive_key);
  return exit_failure;
}

// The report program comes back to this one by its path; without it, it
// looks for "claimpad" on PATH.
void pass_own_path() {
  const std::string path = own_program_path();
  if (!path.empty()) ::setenv("CLAIMPAD_PROGRAM", path.c_str(), 1);
}

int run(Program& program, Terminal& terminal) {
  const Outcome outcome = run_program(program);
  switch (outcome.kind) {
    case Outcome::Kind::end:
      finish(program, terminal);
      return outcome.exit_code;
    case Outcome::Kind::failure:
      return fail(program, terminal, outcome.failure);
    case Outcome::Kind::floating_point_failure:
      finish(program, terminal);
      std::fputs(floating_point_message, stdout);
      std::fflush(stdout);
      return exit_failure;
    case Outcome::Kind::hand_off:
      break;
  }
  program.screen.present();
  terminal.release_for_hand_off();
  pass_own_path();
  start_handed_off_program(outcome.hand_off, program.screen);
  // Only a failed start comes back here.
  const int error = errno;
  terminal.take_back();
  return fail(program, terminal,
              RunTimeError{26, ErrorSite::chain_program,
                           {"execve", outcome.hand_off.file_name, error}});
}

}  // namespace

int main(int argc, char** argv) {
  const DataDrives drives = DataDrives::from_environment();
  if (argc > 1 && is_store_command(argv[1])) {
    return run_store_command(argc, argv, posix_file_system(), drives, stdout, stderr);
  }
  if (argc > 1 && argv[1] == report_command) return run_report_command(argc, argv, stderr);
  if (argc > 1 && is_find_command(argv[1])) {
    return run_find_command(argc, argv, posix_file_system(), drives, stdout, stderr);
  }
  const Command command = read_command_line(argc, argv);
  switch (command.action) {
    case CommandAction::help:
      std::fputs(help_text(drives).c_str(), stdout);
      return exit_orderly;
    case CommandAction::version:
      std::fputs(version_text().c_str(), stdout);
      return exit_orderly;
    case CommandAction::refuse:
      std::fputs(command.refusal.c_str(), stderr);
      return exit_failure;
    case CommandAction::run:
      break;
  }
  if (!enough_memory_to_start()) {
    std::fputs(no_memory_message, stdout);
    return exit_no_memory;
  }
  if (!Terminal::standard_streams_are_terminals()) {
    std::fputs("claimpad: standard input and output must be a terminal\n", stderr);
    return exit_failure;
  }
  if (const std::string refusal = terminal_refusal(std::getenv("TERM")); !refusal.empty()) {
    std::fputs(refusal.c_str(), stderr);
    return exit_failure;
  }
  Terminal terminal;
  TextScreen screen(terminal);
  Program program(screen, posix_file_system(), drives);
  return run(program, terminal);
}
