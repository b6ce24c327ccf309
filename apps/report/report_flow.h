// The screens of the report program as steps of one loop.
//
// A screen routine reads the store once, draws, takes keys until one leads
// elsewhere, and returns the step that comes next. The loop runs one step
// after another and ends with an outcome that the program entry acts on:
// an orderly end, the hand-back to the main program, or a failure it could
// not show on a screen. A failure met while reading the store does not end
// the program: the loop shows it, and every key still works.
#pragma once

#include <functional>
#include <optional>

#include "core/failure.h"

namespace claimpad::report {

struct Program;

enum class StepKind {
  start_up,
  show_summary,
  show_open_items,
  show_by_provider,
  show_by_patient,
  show_aging,
  show_by_year,
  show_worklist,
  run_export,
  show_failure,
  // The two ways out of the loop; no screen runs for them.
  end_program,
  hand_back,
};

// The screen steps, those before the ways out.
inline constexpr int screen_step_count = static_cast<int>(StepKind::end_program);

struct Step {
  StepKind kind;
  // show_failure: what went wrong, or nothing when no data drive is chosen.
  std::optional<RunTimeError> failure{};
};

struct Outcome {
  enum class Kind { end, hand_back, failure };
  Kind kind = Kind::end;
  int exit_code = exit_orderly;                       // Kind::end
  RunTimeError failure{0, ErrorSite::chain_program};  // Kind::failure, not yet reported
};

Step run_step(Program& program, const Step& step);

// Called with each step before it runs; a test uses it to know where the
// loop waits.
using StepObserver = std::function<void(const Step&)>;

Outcome run_program(Program& program, Step first = {StepKind::start_up},
                    const StepObserver& observe = {});

}  // namespace claimpad::report
