/*
 * Gives a list of billing files its frame and its way out: the heading is drawn, a number is
 * asked, and a chosen number leads to the view.
 */
#include "claimpad/file_list.h"

#include "core/amount.h"

namespace claimpad {

namespace {

constexpr unsigned char rule_character = 205;  // the double horizontal line
constexpr std::string_view number_prompt = "ENTER FILE # OR <RETURN> FOR MENU:              ";

}  // namespace

void show_list_heading(Program& program, std::string_view heading, int rule_length) {
  TextScreen& screen = program.screen;
  screen.set_color(screen_blue);
  screen.clear_window();
  print_line_at(program, 1, 1, heading);
  // Printing the heading ended its line, so the rule starts on the row below without a cursor
  // move.
  for (int i = 0; i < rule_length; ++i) screen.put_char(rule_character);
  screen.line_end();
}

std::optional<float> ask_listed_file_number(Program& program) {
  TextScreen& screen = program.screen;
  screen.set_color(bar_red);
  print_at(program, 24, 20, number_prompt);
  const std::optional<float> number = typed_file_number(program.entry.input_number());
  screen.set_color(screen_blue);
  return number;
}

Step open_in_view(Program& program, float number) {
  program.screen.set_color(screen_blue);
  program.screen.clear_window();
  program.shown_file_number = number;
  program.store.load_billing_file(program.working, number);
  // The step carries no number; the number and the loaded billing file travel in the Program.
  return {StepKind::show_billing_file};
}

}  // namespace claimpad
