// A new billing file: the header line on row 3 and the account number on row
// 24, each field asked in a red box of its own until it fits, then the hand-over
// to the payment lines. Nothing is written here; the payment-line entry appends.

#include <optional>
#include <string>
#include <utility>

#include "claimpad/steps.h"
#include "console/number_print.h"
#include "core/number_format.h"
#include "core/amount.h"
#include "store/billing_layout.h"

namespace claimpad {

namespace {

constexpr ScreenColor red_on_black{4, 0};  // empty boxes, typed text, row 4 messages

constexpr std::string_view heading =
    "DATE      PATIENT     REASON                 PROVIDER             TOTAL CHARGES";
constexpr std::string_view date_sample = "EX. 03/05/93";
constexpr std::string_view too_long = "TOO LONG - TRY AGAIN ";
constexpr std::string_view account_too_long = "TOO LONG - TRY AGAIN (PRESS ANY KEY)";
constexpr std::string_view figure_too_large = "FIGURE TOO LARGE - PRESS ANY KEY";
constexpr std::string_view out_of_range = "DATA OUT OF RANGE - PRESS ANY KEY";
constexpr std::string_view charges_box = "      .  ";
constexpr std::string_view store_full = "STORE FULL - PRESS ANY KEY";

// One text field of the header line.
struct HeaderField {
  int column;     // on row 3: where the box stands and the value is shown
  int blanked;    // cells blanked in blue before the box is drawn
  int box_width;  // the red box
  int limit;      // the longest text accepted
  std::string BillingFile::*value;
};

constexpr int header_row = 3;

constexpr HeaderField header_fields[] = {
    {1, 40, 8, header_date_field.typed_limit, &BillingFile::date},
    {11, 41, 10, patient_field.typed_limit, &BillingFile::patient},
    {23, 38, 19, reason_field.typed_limit, &BillingFile::reason},  // one cell narrower
    {46, 28, 20, provider_field.typed_limit, &BillingFile::provider},
};

constexpr int charges_column = 68;
constexpr int account_column = 30;
constexpr int account_limit = account_number_field.typed_limit;

// A print statement: position, colour, text and the line end that closes it.
void print_line(Program& program, int row, int column, ScreenColor color, std::string_view text) {
  program.screen.set_color(color);
  print_line_at(program, row, column, text);
}

void print_blanks(Program& program, int row, int column, int count) {
  print_line(program, row, column, screen_blue, std::string(count, ' '));
}

// "FILE # " at row 24, column 65, and the number from the next print zone.
void print_file_number(Program& program) {
  TextScreen& screen = program.screen;
  screen.set_color(screen_blue);
  print_at(program, 24, 65, "FILE # ");
  screen.comma_stop();
  print_number(screen, program.billing_file_count + 1);
  screen.line_end();
}

// The date, patient, reason or provider, asked until it fits its limit.
// `too_long_shown` remembers the message on row 24 across the fields. False
// when the user abandons the new billing file.
bool enter_header_field(Program& program, const HeaderField& field, bool& too_long_shown) {
  const bool is_date = field.value == &BillingFile::date;
  std::string text;
  while (true) {
    print_blanks(program, header_row, field.column, field.blanked);
    if (is_date) print_line(program, 4, 1, screen_blue, date_sample);
    program.screen.set_color(red_on_black);
    print_at(program, header_row, field.column, std::string(field.box_width, ' '));
    program.screen.move_cursor(header_row, field.column);
    std::optional<std::string> typed =
        program.entry.input_text(is_date ? new_file_date : new_file_field);
    if (!typed) return false;
    text = std::move(*typed);
    if (is_date) print_blanks(program, 4, 1, 13);
    if (static_cast<int>(text.size()) <= field.limit) break;
    print_line(program, 24, 31, screen_blue, too_long);
    too_long_shown = true;
  }
  if (too_long_shown) print_blanks(program, 24, 31, 20);
  // The blank fill leaves no cell of the box red; an echo longer than the
  // text (blanks typed around it) goes first.
  program.entry.erase_echo();
  std::string shown = text;
  shown.append(field.limit - text.size(), ' ');
  print_line(program, header_row, field.column, screen_blue, shown);
  program.working.*field.value = text;
  return true;
}

// The message under the header line, then a key press.
void refuse_charges(Program& program, std::string_view message) {
  print_line(program, 4, 1, red_on_black, message);
  program.screen.read_key();
}

// The total charges: an amount rounded to the cent, within range and not 0.
// Anything else is refused and asked again. False when abandoned.
bool enter_total_charges(Program& program) {
  double amount = 0;
  while (true) {
    print_blanks(program, header_row, charges_column, 13);
    print_blanks(program, 4, 1, 44);
    program.screen.set_color(red_on_black);
    print_at(program, header_row, charges_column, charges_box);
    program.screen.move_cursor(header_row, charges_column);
    const std::optional<double> number = program.entry.input_number(new_file_field);
    if (!number) return false;
    const std::optional<double> typed = typed_amount(*number);
    if (!typed || !amount_in_range(*typed)) {
      refuse_charges(program, figure_too_large);
      continue;
    }
    amount = *typed;
    if (amount == 0) {
      refuse_charges(program, out_of_range);
      continue;
    }
    break;
  }
  program.working.total_charges = amount;
  // The amount is shown in its own form, so no cell of the echo may stay.
  program.entry.erase_echo();
  program.screen.set_color(screen_blue);
  program.screen.move_cursor(header_row, charges_column);
  print_using(program.screen, money_mask, amount);
  program.screen.line_end();
  return true;
}

// The account number on row 24, asked until it fits. False when abandoned.
bool enter_account_number(Program& program) {
  std::string text;
  while (true) {
    print_blanks(program, 24, account_column, 33);
    print_line(program, 24, 19, screen_blue, "ACCOUNT #:");
    print_line(program, 24, account_column, red_on_black, std::string(account_limit, ' '));
    program.screen.move_cursor(24, account_column);
    std::optional<std::string> typed = program.entry.input_text(new_file_field);
    if (!typed) return false;
    text = std::move(*typed);
    program.entry.erase_echo();
    print_blanks(program, 24, account_column, account_limit);
    print_line(program, 24, account_column, screen_blue, text);
    if (static_cast<int>(text.size()) <= account_limit) break;
    print_line(program, 24, 19, screen_blue, account_too_long);
    program.screen.read_key();
  }
  program.working.account_number = text;
  print_line(program, 24, account_column, screen_blue, text);
  print_file_number(program);
  return true;
}

// A store of 32767 billing files takes no more: the new number would not fit
// and the append would lose everything typed, so the entry never starts.
Step refuse_full_store(Program& program) {
  print_line(program, 24, 20, bar_red, store_full);
  program.screen.set_color(screen_blue);
  program.screen.read_key();
  return {StepKind::show_main_menu};
}

}  // namespace

Step enter_new_billing_file(Program& program, const Step&) {
  if (program.billing_file_count >= max_billing_files) return refuse_full_store(program);

  TextScreen& screen = program.screen;
  clear_billing_file(program.working);
  screen.set_color(screen_blue);
  screen.clear_window();
  print_file_number(program);
  print_line(program, 1, 1, screen_blue, heading);
  screen.line_end();

  bool too_long_shown = false;
  for (const HeaderField& field : header_fields) {
    if (!enter_header_field(program, field, too_long_shown)) return {StepKind::show_main_menu};
  }
  if (!enter_total_charges(program)) return {StepKind::show_main_menu};
  if (!enter_account_number(program)) return {StepKind::show_main_menu};

  draw_payment_table(program);
  return {StepKind::enter_payment_line, 1, LineMode::new_file};
}

}  // namespace claimpad
