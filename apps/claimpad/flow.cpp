/*
 * Drives the program from screen to screen: run_step uses the kind of a step as an index into a
 * table of routines, and the routine returns the step to run next. run_program repeats this until
 * a way out is reached, and turns the three exception types it catches into an Outcome, so its
 * caller handles those ends in one place.
 */
#include "claimpad/flow.h"

#include <array>
#include <string>
#include <vector>

#include "claimpad/report_lookup.h"
#include "claimpad/steps.h"

namespace claimpad {

namespace {

using StepRoutine = Step (*)(Program&, const Step&);

struct StepRow {
  // The lookup does not use this; it lets the compile-time check compare each row with its
  // position.
  StepKind kind;
  StepRoutine run;
};

// One row per screen step, in the order of StepKind.
constexpr std::array<StepRow, screen_step_count> step_table = {{
    {StepKind::start_up, start_up},
    {StepKind::ask_data_drive, ask_data_drive},
    {StepKind::open_billing_store, open_billing_store},
    {StepKind::show_main_menu, show_main_menu},
    {StepKind::main_menu_wait, main_menu_wait},
    {StepKind::quit_program, quit_program},
    {StepKind::enter_new_billing_file, enter_new_billing_file},
    {StepKind::enter_payment_line, enter_payment_line},
    {StepKind::view_billing_file, view_billing_file},
    {StepKind::show_billing_file, show_billing_file},
    {StepKind::show_action_bar, show_action_bar},
    {StepKind::confirm_delete, confirm_delete},
    {StepKind::edit_prompt, edit_prompt},
    {StepKind::edit_personal_data, edit_personal_data},
    {StepKind::personal_data_bar, personal_data_bar},
    {StepKind::show_search_list, show_search_list},
    {StepKind::show_find, show_find},
    {StepKind::edit_follow_up, edit_follow_up},
    {StepKind::follow_up_bar, follow_up_bar},
}};

constexpr bool rows_follow_the_enum() {
  // The array would accept too few rows and fill the rest with zeros. Such a row has kind 0,
  // start_up, which differs from its index and fails here, as two swapped rows do.
  for (int i = 0; i < screen_step_count; ++i) {
    if (step_table[static_cast<std::size_t>(i)].kind != static_cast<StepKind>(i)) return false;
  }
  return true;
}
static_assert(rows_follow_the_enum(), "a new step kind needs its row, in enum order");

// The hand-off closes every file before it looks for the program.
Outcome hand_off(Program& program) {
  Outcome outcome;
  outcome.kind = Outcome::Kind::hand_off;
  const std::vector<std::string> folders = report_program_folders();
  outcome.hand_off = chain_program(
      report_program_name, [&program] { program.store.close_all(); }, folders);
  return outcome;
}

}  // namespace

Step run_step(Program& program, Step step) {
  const int index = static_cast<int>(step.kind);
  // The two ways out have no row, so a kind from end_program upwards leads to the main menu
  // instead of a read past the table.
  if (index < 0 || index >= screen_step_count) return {StepKind::show_main_menu};
  return step_table[static_cast<std::size_t>(index)].run(program, step);
}

Outcome run_program(Program& program, Step first, const StepObserver& observe) {
  Outcome outcome;
  try {
    Step step = first;
    while (true) {
      // Called before the ways out are tested, so the observer sees end_program and hand_off as
      // well.
      if (observe) observe(step);
      if (step.kind == StepKind::end_program) return outcome;
      // This runs inside the guard, so a RunTimeError while closing the files or loading the
      // report program becomes a failure outcome.
      if (step.kind == StepKind::hand_off) return hand_off(program);
      step = run_step(program, step);
    }
  } catch (const ProgramEnd& end) {
    // A ProgramEnd thrown within a step keeps Kind::end and changes only the exit code.
    outcome.exit_code = end.exit_code;
  } catch (const RunTimeError& error) {
    outcome.kind = Outcome::Kind::failure;
    outcome.failure = error;
  } catch (const FloatingPointFailure&) {
    outcome.kind = Outcome::Kind::floating_point_failure;
  }
  return outcome;
}

}  // namespace claimpad
