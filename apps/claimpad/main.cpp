// The program entry: the memory check, the terminal, the loop of screens, and
// the one place where every end of the program is handled.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "claimpad/flow.h"
#include "claimpad/program.h"
#include "claimpad/store_command.h"
#include "console/chain_program.h"
#include "console/error_report.h"
#include "console/terminal.h"
#include "console/text_screen.h"
#include "core/failure.h"
#include "store/data_drive.h"
#include "store/file_system.h"

namespace {

using namespace claimpad;

constexpr const char* usage_text =
    "Usage: claimpad [--help | --version]\n"
    "\n"
    "CLAIMPAD keeps track of medical bills: one billing file per treatment with\n"
    "its total charges, up to nine payment lines and the balance still open.\n"
    "It runs full-screen in a terminal of at least 80x25 in the current folder.\n"
    "\n"
    "Main menu keys: N new billing file, V view and edit, S search list,\n"
    "C change data drive, R reports (runs TALLYRUN.CHN), Q or Esc quit.\n"
    "\n"
    "Data: DRIVE.DAT in the current folder remembers the data drive (A, B or C).\n"
    "Drive A is the folder named by CLAIMPAD_DRIVE_A, or the folder A in the\n"
    "current folder when that variable is unset; likewise B and C.\n";

constexpr const char* version_text = "claimpad 3.21\n";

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

// Once the terminal is given back, a failure's notice (why a store was
// refused) goes to standard error; with CLAIMPAD_DEBUG set, so does what the
// system said: one line naming the call, the file and the system's message.
void tell_cause(const RunTimeError& error) {
  if (!error.notice.empty()) std::fprintf(stderr, "claimpad: %s\n", error.notice.c_str());
  const char* debug = std::getenv("CLAIMPAD_DEBUG");
  if (debug == nullptr || *debug == '\0') return;
  const std::string cause = describe_cause(error.cause);
  if (cause.empty()) return;
  std::fprintf(stderr, "claimpad: run-time error %d: %s\n", error.number, cause.c_str());
}

int fail(Program& program, Terminal& terminal, const RunTimeError& error) {
  report_failure(program.screen, error);
  finish(program, terminal);
  tell_cause(error);
  return exit_failure;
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
  if (argc > 1 && is_store_command(argv[1])) {
    return run_store_command(argc, argv, posix_file_system(), DataDrives::from_environment(),
                             stdout, stderr);
  }
  if (argc > 1) {
    std::string_view option = argv[1];
    if (option == "--help" || option == "-h") {
      std::fputs(usage_text, stdout);
      std::fputs("\n", stdout);
      std::fputs(store_command_help, stdout);
      return 0;
    }
    if (option == "--version") {
      std::fputs(version_text, stdout);
      return 0;
    }
    std::fprintf(stderr, "claimpad: unknown option %s (try --help)\n", argv[1]);
    return exit_failure;
  }
  if (!enough_memory_to_start()) {
    std::fputs(no_memory_message, stdout);
    return exit_no_memory;
  }
  if (!Terminal::standard_streams_are_terminals()) {
    std::fputs("claimpad: standard input and output must be a terminal\n", stderr);
    return exit_failure;
  }
  Terminal terminal;
  TextScreen screen(terminal);
  const DataDrives drives = DataDrives::from_environment();
  Program program(screen, posix_file_system(), drives);
  return run(program, terminal);
}
