// The screens of the main program as steps of one loop.
//
// A screen routine never returns to its caller: it does its drawing and
// reading and returns the step that comes next, with the mode and arguments
// that step needs. The loop runs one step after another, so the call stack
// never grows however long the session is. It ends with an outcome that the
// program entry acts on: an orderly end, a failure to report, or the
// hand-off to the report program.
#pragma once

#include <functional>
#include <string>

#include "console/chain_program.h"
#include "core/failure.h"

namespace claimpad {

struct Program;

enum class StepKind {
  start_up,
  ask_data_drive,
  open_billing_store,
  show_main_menu,
  main_menu_wait,
  quit_program,
  enter_new_billing_file,
  enter_payment_line,
  view_billing_file,
  show_billing_file,
  show_action_bar,
  confirm_delete,
  edit_prompt,
  edit_personal_data,
  personal_data_bar,
  show_search_list,
  show_find,
  edit_follow_up,
  follow_up_bar,
  // The two ways out of the loop; no screen runs for them.
  end_program,
  hand_off,
};

// The screen steps, those before the ways out.
inline constexpr int screen_step_count = static_cast<int>(StepKind::end_program);

// How a payment line is typed: through the lines of a new billing file, or
// one line of a stored one again.
enum class LineMode { new_file, edit };

struct Step {
  StepKind kind;
  int line = 0;                        // enter_payment_line: the line 1-9
  LineMode mode = LineMode::new_file;  // enter_payment_line
  bool operator==(const Step&) const = default;
};

// How the loop ended.
struct Outcome {
  enum class Kind { end, failure, floating_point_failure, hand_off };
  Kind kind = Kind::end;
  int exit_code = exit_orderly;  // Kind::end
  RunTimeError failure{0, ErrorSite::chain_program};  // Kind::failure, not yet reported
  ChainHandOff hand_off{-1, {}};                      // Kind::hand_off: the program loaded
};

// The report program that the main menu's R key hands over to.
inline constexpr const char* report_program_name = "TALLYRUN";

// Runs one screen step and returns the next.
Step run_step(Program& program, Step step);

// Called with each step before it runs; a test uses it to know where the
// loop waits.
using StepObserver = std::function<void(const Step&)>;

// Runs steps from `first` until a way out: the orderly end, a failure, or
// the hand-off (all part files closed, the report program loaded).
Outcome run_program(Program& program, Step first = {StepKind::start_up},
                    const StepObserver& observe = {});

}  // namespace claimpad
