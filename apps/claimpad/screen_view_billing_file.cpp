// View and edit one stored billing file: the number prompt, the display with
// its running balances, the action bar, the delete question and the edit
// prompt. Nothing reaches the store until the user leaves through the action
// bar (the file is written back under its number) or deletes it.
//
// A damaged amount (held as 0 by the load) is marked instead of shown, and so
// is every balance that follows from it; the user may type its line or the
// total charges again, or delete the file. Leaving writes a damaged amount
// that was not typed again back as it was stored.

#include <optional>
#include <string>
#include <string_view>

#include "claimpad/payment_table.h"
#include "claimpad/steps.h"
#include "console/number_print.h"
#include "core/number_format.h"
#include "core/amount.h"

namespace claimpad {

namespace {

constexpr std::string_view no_such_file = "SORRY NO SUCH FILE - PRESS ANY KEY";
constexpr std::string_view display_heading =
    "DATE      PATIENT     REASON                PROVIDER                TOT CHARGES";
constexpr std::string_view action_bar =
    "               D/DELETE    E/EDIT    F/FOLLOW-UP    M/MAIN MENU                ";
static_assert(action_bar.size() == 79);
constexpr std::string_view delete_question =
    "            ARE YOU SURE YOU WANT TO DELETE  Y/N             ";
constexpr std::string_view edit_choices = " # TO EDIT/ADD  P/PERSONAL DATA  M/MENU: ";
constexpr std::string_view invalid_entry =
    "            INVALID ENTRY - PRESS A KEY AND TRY AGAIN                       ";
constexpr std::string_view saving_banner =
    "                     SAVING ..........                                         ";
constexpr std::string_view deleting_banner =
    "                     DELETING ..........                                       ";
static_assert(saving_banner.size() == 79 && deleting_banner.size() == 79);
constexpr int bar_blanks = 79;

// A record number rounds half to even, so 0.5 addresses record 0 and 2.5
// record 2; the store only has records from 1 to the count.
bool names_a_billing_file(float number, int billing_file_count) {
  if (number > billing_file_count) return false;
  return round_half_even(number) >= 1;
}

bool damaged_line(const BillingFile& file, int k) {
  return file.damaged.holds(DamagedAmounts::insurance_slot(k)) ||
         file.damaged.holds(DamagedAmounts::own_slot(k));
}

// The last payment line that holds anything, a damaged amount included;
// line 1 is always shown.
int last_line_with_content(const BillingFile& file) {
  int last = 1;
  for (int k = 2; k <= payment_line_count; ++k) {
    if (holds_anything(file.line(k)) || damaged_line(file, k)) last = k;
  }
  return last;
}

void print_amount_at(Program& program, int row, int column, double amount, bool damaged) {
  program.screen.move_cursor(row, column);
  print_amount_or_mark(program, amount_mask, amount, damaged);
}

// One payment line on its row: label, date, check number, both payments and
// the balance after it (marked when it follows from a damaged amount).
void show_payment_line(Program& program, int k, double balance, bool balance_damaged) {
  const BillingFile& file = program.working;
  const PaymentLine& line = file.line(k);
  const int row = row_of_line(k);
  std::string label = std::to_string(k) + ". ";
  print_at(program, row, 1, label);  // the date follows from line_date_column
  program.screen.print_text(line.date);
  program.screen.line_end();
  print_line_at(program, row, check_number_column, line.check_number);
  print_amount_at(program, row, insurance_shown_column, line.insurance_payment,
                  file.damaged.holds(DamagedAmounts::insurance_slot(k)));
  print_amount_at(program, row, own_shown_column, line.own_payment,
                  file.damaged.holds(DamagedAmounts::own_slot(k)));
  print_amount_at(program, row, balance_column, balance, balance_damaged);
}

// The banner on row 24 while the store is written.
void show_banner(Program& program, std::string_view banner) {
  TextScreen& screen = program.screen;
  screen.set_color(bar_red);
  print_line_at(program, 24, 1, banner);
  screen.set_color(screen_blue);
}

void show_header(Program& program) {
  const BillingFile& file = program.working;
  print_line_at(program, 3, 1, file.date);
  print_line_at(program, 3, 11, file.patient);
  print_line_at(program, 3, 23, file.reason);
  print_line_at(program, 3, 45, file.provider);
  program.screen.move_cursor(3, 68);
  print_amount_or_mark(program, money_mask, file.total_charges,
                       file.damaged.holds(DamagedAmounts::total_charges_slot));
}

// Row 24 blanked in the screen colour, with the pen left in the bar colour
// for the bar that is printed over it.
void blank_bar_row(Program& program) {
  TextScreen& screen = program.screen;
  screen.set_color(screen_blue);
  screen.move_cursor(24, 1);
  screen.print_spaces(bar_blanks);
  screen.line_end();
  screen.set_color(bar_red);
}

}  // namespace

void print_amount_or_mark(Program& program, std::string_view mask, double amount, bool damaged) {
  TextScreen& screen = program.screen;
  if (damaged) {
    screen.print_spaces(static_cast<int>(mask.size() - damaged_mark.size()));
    screen.set_color(bar_red);
    screen.print_text(damaged_mark);
    screen.set_color(screen_blue);
  } else {
    print_using(screen, mask, amount);
  }
  screen.line_end();
}

Step view_billing_file(Program& program, const Step&) {
  TextScreen& screen = program.screen;
  screen.set_color(screen_blue);
  screen.clear_window();
  print_at(program, 1, 1, "WHICH FILE :");
  // The number is held in single precision; one that single precision
  // cannot hold names no billing file.
  const std::optional<float> number = typed_file_number(program.entry.input_number());
  if (number && *number == 0) return {StepKind::show_main_menu};
  if (!number || !names_a_billing_file(*number, program.billing_file_count)) {
    print_line_at(program, 24, 20, no_such_file);
    screen.read_key();
    return {StepKind::view_billing_file};
  }
  program.shown_file_number = *number;
  program.store.load_billing_file(program.working, program.shown_file_number);
  return {StepKind::show_billing_file};
}

Step show_billing_file(Program& program, const Step&) {
  TextScreen& screen = program.screen;
  print_line_at(program, 24, 39, "ACCOUNT # " + program.working.account_number);
  print_at(program, 24, 65, "FILE # ");
  print_number(screen, program.shown_file_number);
  screen.line_end();
  print_line_at(program, 1, 1, display_heading);
  screen.line_end();
  show_header(program);
  draw_payment_table(program);

  // A payment line that holds nothing does not hide the lines after it:
  // every line up to the last one with content is shown.
  const BillingFile& file = program.working;
  const RunningBalances balances = running_balances(file);
  const int last = last_line_with_content(file);
  bool balance_damaged = file.damaged.holds(DamagedAmounts::total_charges_slot);
  for (int k = 1; k <= last; ++k) {
    balance_damaged = balance_damaged || damaged_line(file, k);
    show_payment_line(program, k, balances[k], balance_damaged);
  }
  show_follow_up(program);
  if (last == payment_line_count) return {StepKind::edit_prompt};
  return {StepKind::show_action_bar};
}

Step show_action_bar(Program& program, const Step&) {
  TextScreen& screen = program.screen;
  while (true) {
    blank_bar_row(program);
    print_line_at(program, 24, 1, action_bar);
    screen.set_color(screen_blue);
    switch (screen.read_key()) {
      case 'm':
      case 'M':
      case key_esc:
        // Leaving always writes the billing file back, changed or not.
        show_banner(program, saving_banner);
        program.store.rewrite_billing_file(program.working, program.shown_file_number);
        return {StepKind::open_billing_store};
      case 'e':
      case 'E':
        return {StepKind::edit_prompt};
      case 'd':
      case 'D':
        return {StepKind::confirm_delete};
      case 'f':
      case 'F':
        return {StepKind::edit_follow_up};
      default:
        break;
    }
  }
}

Step confirm_delete(Program& program, const Step&) {
  TextScreen& screen = program.screen;
  // The question is shorter than the action bar: the bar is taken away
  // first, so none of its choices stands beside the question.
  blank_bar_row(program);
  print_line_at(program, 24, 1, delete_question);
  screen.set_color(screen_blue);
  // A delete cannot be undone, so only an explicit yes deletes; a stray key
  // leaves the question standing.
  while (true) {
    switch (screen.read_key()) {
      case 'y':
      case 'Y':
        show_banner(program, deleting_banner);
        program.store.delete_billing_file(program.working, program.shown_file_number);
        return {StepKind::open_billing_store};
      case 'n':
      case 'N':
      case key_esc:
        return {StepKind::show_main_menu};
      default:
        break;
    }
  }
}

Step edit_prompt(Program& program, const Step&) {
  TextScreen& screen = program.screen;
  blank_bar_row(program);
  print_at(program, 24, 1, edit_choices);
  const std::string choice = program.entry.input_text();
  screen.set_color(screen_blue);

  if (choice == "p" || choice == "P") return {StepKind::edit_personal_data};
  if (choice.size() == 1 && choice[0] >= '1' && choice[0] <= '9') {
    // The line is typed again whole (an empty date empties it), so its
    // amounts are what the user types from here on.
    const int k = choice[0] - '0';
    program.working.damaged.typed_line(k);
    return {StepKind::enter_payment_line, k, LineMode::edit};
  }
  if (choice == "m" || choice == "M") return {StepKind::show_action_bar};

  screen.set_color(bar_red);
  print_line_at(program, 24, 1, invalid_entry);
  screen.set_color(screen_blue);
  screen.read_key();
  return {StepKind::edit_prompt};
}

}  // namespace claimpad
