// The payment table: its heading, the typed entry of one payment line, the
// running balance after each line and the bar that refuses a value.
//
// A line is typed in one of two modes, which its step carries. New mode goes
// through lines 1 to 9 of a new billing file and appends it after line 9 or
// an empty date. Edit mode types one chosen line of a stored billing file
// again and goes back to the view.

#include <optional>
#include <string>

#include "claimpad/payment_table.h"
#include "claimpad/steps.h"
#include "console/number_print.h"
#include "core/number_format.h"
#include "core/amount.h"
#include "store/billing_layout.h"

namespace claimpad {

namespace {

constexpr std::string_view table_heading =
    "   DATE          CHECK #          INSUR      OUR PYT        BALANCE";
constexpr std::string_view out_of_range_bar =
    "             DATA OUT OF RANGE - PRESS ANY KEY TO CONTINUE";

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

// A typed value the line cannot keep: the bar, then its echo goes, so that
// nothing of it is left beside the value typed next (the blanks of the
// table do not reach the end of a long echo).
void refuse_typed_value(Program& program) {
  show_out_of_range_bar(program);
  program.entry.erase_echo();
}

// What one field of the line gave: a value, a refusal after which the
// caller asks again, or the abandoned new billing file.
template <typename Value>
struct Typed {
  enum class Kind { value, refused, abandoned } kind = Kind::refused;
  Value value{};
};

// The entry rules of a line's fields: a new billing file can be abandoned,
// a line typed again in an edit cannot.
EntryRules field_rules(bool editing, bool date) {
  if (editing) return {date, {}};
  return date ? new_file_date : new_file_field;
}

// One text of the line, typed at `column`. A text longer than the limit is
// refused with the bar.
Typed<std::string> take_text(Program& program, int row, int column, int limit,
                             const EntryRules& rules) {
  program.screen.move_cursor(row, column);
  std::optional<std::string> text = program.entry.input_text(rules);
  if (!text) return {Typed<std::string>::Kind::abandoned, {}};
  if (static_cast<int>(text->size()) <= limit) return {Typed<std::string>::Kind::value, *text};
  refuse_typed_value(program);
  return {};
}

// One amount of the line, rounded to the cent: typed at `typed_column`,
// shown with the amount mask at `shown_column` once its echo is gone, and
// asked again after the bar when it leaves the range. Nothing when the new
// billing file is abandoned.
std::optional<double> take_amount(Program& program, int row, int typed_column, int shown_column,
                                  int blanks, const EntryRules& rules) {
  while (true) {
    program.screen.move_cursor(row, typed_column);
    const std::optional<double> number = program.entry.input_number(rules);
    if (!number) return std::nullopt;
    const std::optional<double> amount = typed_amount(*number);
    if (amount && amount_in_range(*amount)) {
      program.entry.erase_echo();
      program.screen.move_cursor(row, shown_column);
      print_using(program.screen, amount_mask, *amount);
      program.screen.line_end();
      return *amount;
    }
    refuse_typed_value(program);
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

Step enter_payment_line(Program& program, const Step& step) {
  const int k = step.line;
  const bool editing = step.mode == LineMode::edit;
  const int row = row_of_line(k);
  const LineBlanks& blanks = line_blanks[k - 1];
  PaymentLine& line = program.working.line(k);
  program.screen.set_color(screen_blue);

  if (editing) print_blanks_at(program, row, 1, 76);

  const EntryRules date_rules = field_rules(editing, true);
  const EntryRules rules = field_rules(editing, false);
  using Kind = Typed<std::string>::Kind;

  Typed<std::string> date;
  do {
    print_label(program, k);
    date = take_text(program, row, line_date_column, line_date_field.typed_limit, date_rules);
    if (date.kind == Kind::abandoned) return {StepKind::show_main_menu};
    if (date.kind == Kind::value && date.value.empty()) {
      // An empty date ends the entry; the check number keeps its value.
      line.date.clear();
      line.insurance_payment = 0;
      line.own_payment = 0;
      if (editing) return {StepKind::show_action_bar};
      return append_new_billing_file(program);
    }
  } while (date.kind != Kind::value);
  line.date = date.value;

  Typed<std::string> check_number;
  while ((check_number = take_text(program, row, check_number_column,
                                   check_number_field.typed_limit, rules))
             .kind != Kind::value) {
    if (check_number.kind == Kind::abandoned) return {StepKind::show_main_menu};
    print_blanks_at(program, row, check_number_column, check_number_blanks);
  }
  line.check_number = check_number.value;
  // Blanks typed before the number are not kept, so the echo goes first.
  program.entry.erase_echo();
  print_line_at(program, row, check_number_column, line.check_number);

  const std::optional<double> insurance = take_amount(
      program, row, insurance_typed_column, insurance_shown_column, blanks.insurance, rules);
  if (!insurance) return {StepKind::show_main_menu};
  line.insurance_payment = *insurance;
  const std::optional<double> own =
      take_amount(program, row, own_typed_column, own_shown_column, blanks.own, rules);
  if (!own) return {StepKind::show_main_menu};
  line.own_payment = *own;

  // The lines before this one are as the working copy holds them, so its
  // balance follows from them.
  const double balance = running_balances(program.working)[k];
  program.screen.move_cursor(row, balance_column);
  print_using(program.screen, amount_mask, balance);
  program.screen.line_end();

  if (editing) return {StepKind::show_billing_file};
  if (k < payment_line_count) return {StepKind::enter_payment_line, k + 1, LineMode::new_file};
  return append_new_billing_file(program);
}

void show_out_of_range_bar(Program& program) {
  TextScreen& screen = program.screen;
  screen.set_color(bar_red);
  print_line_at(program, 24, 1, out_of_range_bar);
  screen.set_color(screen_blue);
  screen.read_key();
  print_blanks_at(program, 24, 1, 77);
}

}  // namespace claimpad
