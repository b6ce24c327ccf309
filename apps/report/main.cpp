// The report program's entry: today, then either the print of one report
// (--print, without the terminal) or the terminal, the loop of screens, and
// the one place where every end is handled: an orderly end, a failure the
// screens could not show, or the hand-back to the main program.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "console/error_report.h"
#include "console/terminal.h"
#include "console/text_screen.h"
#include "core/failure.h"
#include "core/calendar_date.h"
#include "report/report_flow.h"
#include "report/report_hand_back.h"
#include "report/report_print.h"
#include "report/report_program.h"
#include "store/data_drive.h"
#include "store/file_system.h"
#include "store/store_in_use.h"

namespace {

using namespace claimpad;
using namespace claimpad::report;

// Today from CLAIMPAD_TODAY (YYYY-MM-DD) when it is set, else the local date.
std::optional<CalendarDate> today_from_environment() {
  const char* named = std::getenv("CLAIMPAD_TODAY");
  if (named == nullptr) return local_today();
  return read_iso_date(named);
}

// Shows the cursor, brings the terminal up to date and gives it back; the
// screen stays as it is. A store that another copy held when it was last
// tried is then told on a line of its own.
void finish(Program& program, Terminal& terminal) {
  program.screen.show_cursor(1);
  try {
    program.screen.present();
  } catch (...) {
    // The terminal is gone; there is nothing left to show.
  }
  terminal.restore();
  if (program.held_store) {
    std::fputs(store_in_use_line("tallyrun", program.drive_prefix, *program.held_store).c_str(),
               stderr);
  }
}

int run(Program& program, Terminal& terminal) {
  const Outcome outcome = run_program(program);
  switch (outcome.kind) {
    case Outcome::Kind::end:
      finish(program, terminal);
      return outcome.exit_code;
    case Outcome::Kind::failure:
      try {
        print_error_report(program.screen, outcome.failure);
      } catch (...) {
        // A failure while reporting one: the terminal is still given back.
      }
      finish(program, terminal);
      return exit_failure;
    case Outcome::Kind::hand_back:
      break;
  }
  finish(program, terminal);
  const std::string main = main_program();
  start_main_program(main);
  // Only a failed start comes back here.
  std::fprintf(stderr, "tallyrun: cannot go back to the main program %s: %s\n", main.c_str(),
               std::strerror(errno));
  return exit_failure;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view option = argc > 1 ? argv[1] : "";
  if (option == "--help" || option == "-h") {
    std::fputs(report_help_text().c_str(), stdout);
    return exit_orderly;
  }
  const std::optional<CalendarDate> today = today_from_environment();
  const DataDrives drives = DataDrives::from_environment();
  if (option == print_option) {
    return run_print({argv + 2, static_cast<std::size_t>(argc - 2)}, posix_file_system(), drives,
                     today, stdout, stderr);
  }
  if (!today) {
    std::fputs(bad_today_line().c_str(), stderr);
    return exit_failure;
  }
  if (argc > 1) {
    std::fprintf(stderr, "tallyrun: unknown option '%s' (try 'tallyrun --help')\n", argv[1]);
    return exit_failure;
  }
  if (!Terminal::standard_streams_are_terminals()) {
    std::fputs("tallyrun: standard input and output must be a terminal\n", stderr);
    return exit_failure;
  }
  Terminal terminal;
  TextScreen screen(terminal);
  Program program(screen, posix_file_system(), drives, *today);
  return run(program, terminal);
}
