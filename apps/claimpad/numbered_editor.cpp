/*
 * Holds the dialogue around a numbered list: one function draws the list and returns the key
 * pressed, one reads the new text, and one picks the step that follows. None of them stores the
 * text; that is left to the caller.
 */
#include "claimpad/numbered_editor.h"

namespace claimpad {

KeyPress ask_which_number(Program& program, void (*show_list)(Program&)) {
  TextScreen& screen = program.screen;
  screen.set_color(screen_blue);
  screen.clear_window();
  show_list(program);
  screen.set_color(bar_red);
  print_line_at(program, 24, 1, which_number_question);
  screen.set_color(screen_blue);
  return screen.read_key();
}

std::optional<std::string> ask_numbered_text(Program& program, const NumberedText& text) {
  print_line_at(program, text.row, text.column, text.label);
  program.screen.move_cursor(text.row, text.entry_column);
  EntryRules rules;
  rules.date = text.date;
  // Without an abandon question the entry always gives a text.
  std::string typed = *program.entry.input_text(rules);
  // The length is tested after the entry is finished, and the limit itself is allowed: with a
  // limit of 20, 20 characters are kept and 21 give nothing.
  if (static_cast<int>(typed.size()) > text.limit) return std::nullopt;
  return typed;
}

Step offer_change_or_menu(Program& program, StepKind edit_again) {
  TextScreen& screen = program.screen;
  screen.set_color(bar_red);
  print_line_at(program, 24, 1, change_or_menu_bar);
  screen.set_color(screen_blue);
  while (true) {
    switch (screen.read_key()) {
      case 'm':
      case 'M':
      case key_esc:
        screen.clear_window();
        return {StepKind::show_billing_file};
      case 'e':
      case 'E':
        return {edit_again};
      // Other keys are ignored and the bar stays.
      default:
        break;
    }
  }
}

}  // namespace claimpad
