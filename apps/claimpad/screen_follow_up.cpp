// The follow-up editor: lists the claim number, status, follow-up date and
// note of the working billing file and replaces one at a time, as the
// personal-data editor does (claimpad/numbered_editor.h); and the same four
// on the view. Changes stay in the working copy until the user saves from
// the action bar.

#include <optional>
#include <string>
#include <string_view>

#include "claimpad/numbered_editor.h"
#include "claimpad/steps.h"
#include "store/billing_layout.h"
#include "store/follow_up.h"

namespace claimpad {

namespace {

constexpr std::string_view status_choices =
    "    1/NOT SENT  2/SENT  3/PENDING  4/DENIED  5/APPEALED  6/PAID  7/CLOSED      ";
static_assert(status_choices.size() == 79);

// One text value of the list: where it is asked (its label with blanks
// over the value, always from column 1) and the value it replaces.
struct TextChoice {
  NumberedText place;
  std::string FollowUp::*value;
};

constexpr TextChoice claim_choice{
    {1, 1, "1-CLAIM #:                     ", 12, claim_number_field.typed_limit},
    &FollowUp::claim_number};
constexpr TextChoice date_choice{
    {2, 1, "3-FOLLOW-UP DATE:           ", 19, follow_up_date_field.typed_limit, true},
    &FollowUp::date};
constexpr TextChoice note_choice{
    {3, 1, "4-NOTE:                                                             ", 9,
     note_field.typed_limit},
    &FollowUp::note};

constexpr int status_row = 1;
constexpr int status_column = 40;
constexpr std::string_view status_label = "2-STATUS: ";
constexpr int status_blanks = 8;  // the longest status name

void show_status(Program& program) {
  TextScreen& screen = program.screen;
  print_at(program, status_row, status_column, status_label);
  screen.print_spaces(status_blanks);
  print_line_at(program, status_row, status_column + static_cast<int>(status_label.size()),
                status_name(program.working.follow_up.status));
}

void show_list(Program& program) {
  const FollowUp& follow_up = program.working.follow_up;
  const auto show = [&program](int row, std::string_view label, std::string_view value) {
    print_at(program, row, 1, label);
    program.screen.print_text(value);
    program.screen.line_end();
  };
  show(claim_choice.place.row, "1-CLAIM #: ", follow_up.claim_number);
  show_status(program);
  show(date_choice.place.row, "3-FOLLOW-UP DATE: ", follow_up.date);
  show(note_choice.place.row, "4-NOTE: ", follow_up.note);
}

// The row of a text up to the status beside the claim number, or all of it.
int row_width(const TextChoice& choice) {
  return choice.place.row == status_row ? status_column - 1 : 79;
}

void blank_row(Program& program, const TextChoice& choice) {
  program.screen.move_cursor(choice.place.row, 1);
  program.screen.print_spaces(row_width(choice));
  program.screen.line_end();
}

// The refusal over the label and what was typed, a key press, and the row
// blanked for the label to come back. A long echo may have run over the
// status beside the claim number and onto the rows below: it is taken away
// first and the list shown again over it.
void refuse_at(Program& program, const TextChoice& choice, std::string_view message) {
  program.entry.erase_echo();
  show_list(program);
  blank_row(program, choice);
  print_line_at(program, choice.place.row, 1, message);
  program.screen.read_key();
  blank_row(program, choice);
}

// Asks a text value until it fits its limit (and, for the date, is a real
// date or empty).
void change_text(Program& program, const TextChoice& choice) {
  std::optional<std::string> typed;
  while (!(typed = ask_numbered_text(program, choice.place))) {
    refuse_at(program, choice, too_long_to_keep);
  }
  program.working.follow_up.*choice.value = std::move(*typed);
  // A long date that was refused in place blanked the rows its echo ran
  // onto; the list comes back whole, with the value as it is kept.
  program.entry.erase_echo();
  show_list(program);
}

// One key chooses the status; Enter or Esc keeps the one there is.
void change_status(Program& program) {
  TextScreen& screen = program.screen;
  screen.set_color(bar_red);
  print_line_at(program, 24, 1, status_choices);
  screen.set_color(screen_blue);
  while (true) {
    const KeyPress key = screen.read_key();
    if (key == key_enter || key == key_esc) return;
    const FollowUpStatus status = status_of_choice(static_cast<char>(key));
    if (status != FollowUpStatus::none) {
      program.working.follow_up.status = status;
      show_status(program);
      return;
    }
  }
}

// The four on the view, under the payment table, when any of them is set.
constexpr int view_first_row = 17;
constexpr int view_value_column = 13;

}  // namespace

void show_follow_up(Program& program) {
  const FollowUp& follow_up = program.working.follow_up;
  if (!follow_up_is_set(follow_up)) return;
  const auto show = [&program](int row, std::string_view label, std::string_view value) {
    print_at(program, row, 1, label);
    print_line_at(program, row, view_value_column, value);
  };
  print_line_at(program, view_first_row, 1, "FOLLOW-UP");
  show(view_first_row + 1, "CLAIM #:", follow_up.claim_number);
  show(view_first_row + 2, "STATUS:", status_name(follow_up.status));
  show(view_first_row + 3, "NEXT DATE:", follow_up.date);
  show(view_first_row + 4, "NOTE:", follow_up.note);
}

Step edit_follow_up(Program& program, const Step&) {
  switch (ask_which_number(program, show_list)) {
    case '1': change_text(program, claim_choice); break;
    case '2': change_status(program); break;
    case '3': change_text(program, date_choice); break;
    case '4': change_text(program, note_choice); break;
    default: break;
  }
  return {StepKind::follow_up_bar};
}

Step follow_up_bar(Program& program, const Step&) {
  TextScreen& screen = program.screen;
  // The bar stands on the question's red row, whichever bar was there
  // before (the status choices are longer than this one).
  screen.set_color(bar_red);
  screen.move_cursor(24, 1);
  screen.print_spaces(static_cast<int>(which_number_question.size()));
  return offer_change_or_menu(program, StepKind::edit_follow_up);
}

}  // namespace claimpad
