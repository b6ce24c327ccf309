// The screens as steps of one loop.
//
// A screen routine never returns to its caller: it does its drawing and
// reading and returns the step that comes next. The loop runs one step after
// another, so the call stack never grows however long the session is. The
// program ends only by a thrown end (ProgramEnd, RunTimeError, ...).
#pragma once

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
  enter_payment_line,  // argument: the line 1-9
  view_billing_file,
  show_billing_file,
  show_action_bar,
  confirm_delete,
  edit_prompt,
  edit_personal_data,
  personal_data_bar,
  show_search_list,
};

struct Step {
  StepKind kind;
  int argument = 0;
  bool operator==(const Step&) const = default;
};

// Runs one step and returns the next.
Step run_step(Program& program, Step step);

// Runs steps from `first` until the program ends by a throw.
[[noreturn]] void run_program(Program& program, Step first = {StepKind::start_up});

}  // namespace claimpad
