#include "report/report_flow.h"

#include <array>

#include "report/report_figures.h"
#include "report/report_steps.h"
#include "store/store_in_use.h"

namespace claimpad::report {

namespace {

using StepRoutine = Step (*)(Program&, const Step&);

struct StepRow {
  StepKind kind;
  StepRoutine run;
};

// One row per screen step, in the order of StepKind.
constexpr std::array<StepRow, screen_step_count> step_table = {{
    {StepKind::start_up, start_up},
    {StepKind::show_summary, show_summary},
    {StepKind::show_open_items, show_open_items},
    {StepKind::show_by_provider, show_by_provider},
    {StepKind::show_by_patient, show_by_patient},
    {StepKind::show_aging, show_aging},
    {StepKind::show_by_year, show_by_year},
    {StepKind::show_worklist, show_worklist},
    {StepKind::run_export, run_export},
    {StepKind::show_failure, show_failure},
}};

constexpr bool rows_follow_the_enum() {
  for (int i = 0; i < screen_step_count; ++i) {
    if (step_table[static_cast<std::size_t>(i)].kind != static_cast<StepKind>(i)) return false;
  }
  return true;
}
static_assert(rows_follow_the_enum(), "a new step kind needs its row, in enum order");

}  // namespace

Step run_step(Program& program, const Step& step) {
  const int index = static_cast<int>(step.kind);
  if (index < 0 || index >= screen_step_count) return {StepKind::show_summary};
  return step_table[static_cast<std::size_t>(index)].run(program, step);
}

Outcome run_program(Program& program, Step first, const StepObserver& observe) {
  Outcome outcome;
  Step step = first;
  while (true) {
    try {
      if (observe) observe(step);
      if (step.kind == StepKind::end_program) return outcome;
      if (step.kind == StepKind::hand_back) {
        outcome.kind = Outcome::Kind::hand_back;
        return outcome;
      }
      // Any step but the failure screen tries the store anew: whatever held
      // it is forgotten before, so that a program ended during the step's
      // key wait (Ctrl-C, a lost terminal) tells no store in use that the
      // step found free.
      if (step.kind != StepKind::show_failure) program.held_store.reset();
      step = run_step(program, step);
    } catch (const NoDataDrive&) {
      step = {StepKind::show_failure};
    } catch (const RunTimeError& error) {
      // The failure screen itself failing has nothing left to show on.
      if (step.kind == StepKind::show_failure) {
        outcome.kind = Outcome::Kind::failure;
        outcome.failure = error;
        return outcome;
      }
      if (held_by_another_copy(error.cause)) {
        program.held_store = error.cause;
      } else {
        program.held_store.reset();
      }
      step = {StepKind::show_failure, error};
    } catch (const ProgramEnd& end) {
      outcome.exit_code = end.exit_code;
      return outcome;
    }
  }
}

}  // namespace claimpad::report
