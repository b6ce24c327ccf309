// The start-up, which finds the data drive the way the main program does
// (the DRIVE.DAT byte), and the screen that shows why the store could not be
// read. From there every report key tries again, and M or Esc goes back to
// the main program.

#include <string>

#include "report/report_steps.h"
#include "store/data_drive.h"
#include "store/drive_key.h"

namespace claimpad::report {

namespace {

constexpr std::string_view no_drive = "NO DATA DRIVE IS CHOSEN YET.";
constexpr std::string_view choose_one = "M OR ESC GOES BACK TO THE MAIN PROGRAM, WHICH ASKS FOR ONE.";
constexpr std::string_view unreadable = "THE BILLING STORE CANNOT BE READ:";
constexpr std::string_view try_again =
    "A REPORT KEY OR E TRIES AGAIN; M OR ESC GOES BACK TO THE MAIN PROGRAM.";

}  // namespace

Step start_up(Program& program, const Step&) {
  program.drive_prefix = drive_prefix(read_drive_file(program.file_system));
  return {StepKind::show_summary};
}

Step show_failure(Program& program, const Step& step) {
  draw_frame(program, "NO FIGURES");
  if (!step.failure) {
    print_at(program, 10, 5, no_drive);
    print_at(program, 12, 5, choose_one);
  } else {
    print_at(program, 10, 5, unreadable);
    print_at(program, 12, 5, error_report_text(*step.failure));
    // Why: a store refused says so itself; the system's words follow.
    int row = print_wrapped(program, 13, step.failure->notice);
    row = print_wrapped(program, row, describe_cause(step.failure->cause));
    print_at(program, row + 1, 5, try_again);
  }
  return wait_for_report_key(program);
}

}  // namespace claimpad::report
