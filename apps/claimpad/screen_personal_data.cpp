// The personal-data editor: lists the six header values of the working
// billing file and replaces one at a time, then offers another change or the
// way back to the display (claimpad/numbered_editor.h). Changes stay in the
// working copy until the user saves from the action bar.

#include <optional>
#include <string>
#include <string_view>

#include "claimpad/numbered_editor.h"
#include "claimpad/steps.h"
#include "console/number_print.h"
#include "core/number_format.h"
#include "core/amount.h"
#include "store/billing_layout.h"

namespace claimpad {

namespace {

constexpr std::string_view figure_too_large = "FIGURE TOO LARGE-PRESS ANY KEY     ";
constexpr int figure_message_column = 30;
constexpr int figure_message_blanks = 44;

// One text value of the list: where it is asked and the value it replaces.
// The limits are the field table's, as in the new-file entry, so a value is
// never cut short when the billing file is written; the dates are real
// dates or nothing, as in a new billing file.
struct TextChoice {
  NumberedText place;
  std::string BillingFile::*value;
};

constexpr TextChoice date_choice{
    {1, 1, "1-DATE:         ", 9, header_date_field.typed_limit, true}, &BillingFile::date};
constexpr TextChoice patient_choice{
    {1, 40, "2-PATIENT:           ", 51, patient_field.typed_limit}, &BillingFile::patient};
constexpr TextChoice reason_choice{
    {2, 1, "3-REASON:                     ", 10, reason_field.typed_limit}, &BillingFile::reason};
constexpr TextChoice provider_choice{
    {2, 40, "4-PROVIDER:                     ", 52, provider_field.typed_limit},
    &BillingFile::provider};
constexpr TextChoice account_choice{
    {3, 40, "6-ACCOUNT #:                   ", 53, account_number_field.typed_limit},
    &BillingFile::account_number};

constexpr std::string_view charges_label = "5-CHARGES:                      ";
constexpr int charges_row = 3;
constexpr int charges_entry_column = 12;
constexpr int charges_shown_column = 11;

void show_total_charges(Program& program) {
  program.screen.move_cursor(charges_row, charges_shown_column);
  print_amount_or_mark(program, money_mask, program.working.total_charges,
                       program.working.damaged.holds(DamagedAmounts::total_charges_slot));
}

// A row of the list: one labelled value, and another from column 40.
void show_pair(TextScreen& screen, std::string_view left_label, std::string_view left,
               std::string_view right_label, std::string_view right) {
  screen.print_text(left_label);
  screen.print_text(left);
  screen.tab_to(40);
  screen.print_text(right_label);
  screen.print_text(right);
  screen.line_end();
}

void show_list(Program& program) {
  TextScreen& screen = program.screen;
  const BillingFile& file = program.working;
  screen.move_cursor(1, 1);
  show_pair(screen, "1-DATE: ", file.date, "2-PATIENT: ", file.patient);
  show_pair(screen, "3-REASON: ", file.reason, "4-PROVIDER: ", file.provider);
  screen.print_text("5-CHARGES: ");
  screen.line_end();
  show_total_charges(program);
  print_at(program, 3, 40, "6-ACCOUNT #: ");
  screen.print_text(file.account_number);
  screen.line_end();
}

// Asks a text value until it fits its limit; a refused text is answered
// with the message at the label and a key press.
void change_text(Program& program, const TextChoice& choice) {
  TextScreen& screen = program.screen;
  const NumberedText& place = choice.place;
  std::optional<std::string> typed;
  while (!(typed = ask_numbered_text(program, place))) {
    print_line_at(program, place.row, place.column, too_long_to_keep);
    screen.read_key();
    // A long echo runs past the label, which alone would leave its end
    // beside the value typed next.
    program.entry.erase_echo();
    // The date and patient labels are shorter than the message, so the
    // message is taken away before the label comes back.
    screen.move_cursor(place.row, place.column);
    screen.print_spaces(static_cast<int>(too_long_to_keep.size()));
    screen.line_end();
  }
  program.working.*choice.value = std::move(*typed);
}

// Asks the total charges until they lie in the range every amount keeps.
void change_total_charges(Program& program) {
  TextScreen& screen = program.screen;
  while (true) {
    print_line_at(program, charges_row, 1, charges_label);
    screen.move_cursor(charges_row, charges_entry_column);
    const std::optional<double> amount = typed_amount(program.entry.input_number());
    if (amount && amount_in_range(*amount)) {
      program.working.total_charges = *amount;
      program.working.damaged.typed(DamagedAmounts::total_charges_slot);
      program.entry.erase_echo();
      show_total_charges(program);
      return;
    }
    screen.set_color(bar_red);
    print_line_at(program, 24, figure_message_column, figure_too_large);
    screen.set_color(screen_blue);
    screen.read_key();
    program.entry.erase_echo();
    screen.move_cursor(24, figure_message_column);
    screen.print_spaces(figure_message_blanks);
    screen.line_end();
  }
}

}  // namespace

Step edit_personal_data(Program& program, const Step&) {
  switch (ask_which_number(program, show_list)) {
    case '1': change_text(program, date_choice); break;
    case '2': change_text(program, patient_choice); break;
    case '3': change_text(program, reason_choice); break;
    case '4': change_text(program, provider_choice); break;
    case '5': change_total_charges(program); break;
    case '6':
      change_text(program, account_choice);
      program.entry.erase_echo();
      print_line_at(program, account_choice.place.row, account_choice.place.entry_column,
                    program.working.account_number);
      break;
    default: show_total_charges(program); break;
  }
  return {StepKind::personal_data_bar};
}

Step personal_data_bar(Program& program, const Step&) {
  return offer_change_or_menu(program, StepKind::edit_personal_data);
}

}  // namespace claimpad
