/*
 * Calls the screen routine that matches a step's kind and feeds the step it returns into the next
 * call. Screens share their state through the one Program; only the payment line number travels in
 * the step itself.
 */
#include "screens/flow.h"

#include "screens/steps.h"

namespace claimpad {

Step run_step(Program& program, Step step) {
  switch (step.kind) {
    case StepKind::start_up: return start_up(program);
    case StepKind::ask_data_drive: return ask_data_drive(program);
    case StepKind::open_billing_store: return open_billing_store(program);
    case StepKind::show_main_menu: return show_main_menu(program);
    case StepKind::main_menu_wait: return main_menu_wait(program);
    case StepKind::quit_program: return quit_program(program);
    case StepKind::enter_new_billing_file: return enter_new_billing_file(program);
    case StepKind::enter_payment_line: return enter_payment_line(program, step.argument);
    case StepKind::view_billing_file: return view_billing_file(program);
    case StepKind::show_billing_file: return show_billing_file(program);
    case StepKind::show_action_bar: return show_action_bar(program);
    case StepKind::confirm_delete: return confirm_delete(program);
    case StepKind::edit_prompt: return edit_prompt(program);
    case StepKind::edit_personal_data: return edit_personal_data(program);
    case StepKind::personal_data_bar: return personal_data_bar(program);
    case StepKind::show_search_list: return show_search_list(program);
  }
  // Every listed kind returns above, so only a value outside the enum falls through to the menu.
  return {StepKind::show_main_menu};
}

void run_program(Program& program, Step first) {
  Step step = first;
  while (true) step = run_step(program, step);
}

}  // namespace claimpad
