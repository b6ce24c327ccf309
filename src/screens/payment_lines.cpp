// The payment table: its heading, the typed entry of one payment line, the
// running balance after each line and the bar that refuses a value.
//
// A line is typed in one of two modes. New mode (edit_mode 0) goes through
// lines 1 to 9 of a new billing file and appends it after line 9 or an empty
// date. Edit mode (edit_mode 1) types one chosen line of a stored billing
// file again and goes back to the view.

#include <optional>
#include <string>

#include "console/number_format.h"
#include "console/single_precision.h"
#include "screens/steps.h"

namespace claimpad {

namespace {

constexpr std::string_view table_heading =
    "   DATE          CHECK #          INSUR      OUR PYT        BALANCE";
constexpr std::string_view out_of_range_bar =
    "             DATA OUT OF RANGE - PRESS ANY KEY TO CONTINUE";

constexpr int date_limit = 8;
constexpr int check_number_limit = 7;

constexpr int date_column = 4;
constexpr int check_number_column = 19;
constexpr int insurance_typed_column = 36;
constexpr int insurance_shown_column = 31;
constexpr int own_typed_column = 48;
constexpr int own_shown_column = 43;
constexpr int balance_column = 57;
constexpr int check_number_blanks = 13;

// The blanks that differ from line to line: after the label, and over a
// refused insurance or own payment before it is asked again.
struct LineBlanks {
  int after_label;
  int insurance;
  int own;
};

constexpr LineBlanks line_blanks[9] = {
    {16, 14, 10}, {18, 17, 18}, {25, 23, 24}, {23, 21, 22}, {23, 20, 21},
    {23, 21, 22}, {23, 21, 22}, {22, 20, 21}, {23, 20, 22},
};

int row_of_line(int k) { return 6 + k; }

void print_blanks_at(Program& program, int row, int column, int count) {
  print_line_at(program, row, column, std::string(count, ' '));
}

// "k." followed by the line's blanks.
void print_label(Program& program, int k) {
  TextScreen& screen = program.screen;
  screen.move_cursor(row_of_line(k), 1);
  print_number(screen, k);
  screen.print_text(".");
  screen.print_spaces(line_blanks[k - 1].after_label);
  screen.line_end();
}

// One text of the line, typed at `column`, asked again until it fits.
// Returns nothing for the refused text that the caller has to ask again.
std::optional<std::string> take_text(Program& program, int row, int column, int limit) {
  program.redo_flag = false;
  program.screen.move_cursor(row, column);
  std::string text = program.entry.input_text();
  if (static_cast<int>(text.size()) > limit) show_out_of_range_bar(program);
  if (program.redo_flag) return std::nullopt;
  return text;
}

// One amount of the line: typed at `typed_column`, shown with the amount mask
// at `shown_column`, and asked again after the bar when single precision
// cannot hold it or it leaves the range.
float take_amount(Program& program, int row, int typed_column, int shown_column, int blanks) {
  while (true) {
    program.redo_flag = false;
    program.screen.move_cursor(row, typed_column);
    std::optional<float> amount = typed_amount(program.entry.input_number());
    if (!amount || !amount_in_range(*amount)) show_out_of_range_bar(program);
    if (!program.redo_flag && amount) {
      program.screen.move_cursor(row, shown_column);
      print_using(program.screen, amount_mask, *amount);
      program.screen.line_end();
      return *amount;
    }
    print_blanks_at(program, row, shown_column, blanks);
  }
}

// The end of a new billing file: record count + 1 of all six part files,
// then the store opens again and the menu shows the new count.
Step append_new_billing_file(Program& program) {
  program.store.append_billing_file(program.working, program.billing_file_count);
  return {StepKind::open_billing_store};
}

}  // namespace

float next_balance(float previous, const PaymentLine& line) {
  const double paid =
      static_cast<double>(line.insurance_payment) + static_cast<double>(line.own_payment);
  return to_single(static_cast<double>(previous) - paid);
}

void draw_payment_table(Program& program) {
  TextScreen& screen = program.screen;
  screen.set_color(screen_blue);
  print_line_at(program, 5, 1, table_heading);
  screen.print_text(std::string(80, '='));
  screen.line_end();
  screen.move_cursor(7, 1);
  for (int n = 1; n <= 9; ++n) {
    print_number(screen, n);
    screen.print_text(".");
    screen.line_end();
  }
}

Step enter_payment_line(Program& program, int k) {
  const bool editing = program.edit_mode != 0;
  const int row = row_of_line(k);
  const LineBlanks& blanks = line_blanks[k - 1];
  PaymentLine& line = program.working.line(k);
  program.screen.set_color(screen_blue);

  if (editing) print_blanks_at(program, row, 1, 76);

  std::optional<std::string> date;
  do {
    print_label(program, k);
    date = take_text(program, row, date_column, date_limit);
    if (date && date->empty()) {
      // An empty date ends the entry; the check number keeps its value.
      line.date.clear();
      line.insurance_payment = 0;
      line.own_payment = 0;
      if (editing) return {StepKind::show_action_bar};
      return append_new_billing_file(program);
    }
  } while (!date);
  line.date = *date;

  std::optional<std::string> check_number;
  while (!(check_number = take_text(program, row, check_number_column, check_number_limit))) {
    print_blanks_at(program, row, check_number_column, check_number_blanks);
  }
  line.check_number = *check_number;
  print_line_at(program, row, check_number_column, line.check_number);

  line.insurance_payment =
      take_amount(program, row, insurance_typed_column, insurance_shown_column, blanks.insurance);
  line.own_payment = take_amount(program, row, own_typed_column, own_shown_column, blanks.own);

  program.balances[k] = next_balance(program.balances[k - 1], line);
  program.screen.move_cursor(row, balance_column);
  print_using(program.screen, amount_mask, program.balances[k]);
  program.screen.line_end();

  if (editing) return {StepKind::show_billing_file};
  if (k < 9) return {StepKind::enter_payment_line, k + 1};
  return append_new_billing_file(program);
}

void recompute_balances(Program& program) {
  program.balances[0] = program.working.total_charges;
  for (int k = 1; k <= 9; ++k) {
    program.balances[k] = next_balance(program.balances[k - 1], program.working.line(k));
  }
}

void show_out_of_range_bar(Program& program) {
  TextScreen& screen = program.screen;
  screen.set_color(bar_red);
  print_line_at(program, 24, 1, out_of_range_bar);
  screen.set_color(screen_blue);
  program.redo_flag = true;
  screen.read_key();
  print_blanks_at(program, 24, 1, 77);
}

}  // namespace claimpad
