// Payment lines: the typed entry of each line with its running balance, the
// refusals and what the screen shows after them, the append of a new billing
// file to the part files, and the edit mode that the view screen uses.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "claimpad/steps.h"
#include "store/billing_store.h"
#include "support/flow_fixture.h"

namespace claimpad::testing {
namespace {

constexpr unsigned char blue = 0x1F;     // (15, 9)
constexpr unsigned char red_bar = 0x4F;  // (15, 12)

const char* const part_files[] = {"C/PART11.CLM", "C/PART22.CLM", "C/PART33.CLM",
                                  "C/PART44.CLM", "C/PART55.CLM", "C/PART66.CLM"};

const std::string out_of_range_bar =
    "             DATA OUT OF RANGE - PRESS ANY KEY TO CONTINUE";

std::string blanks(int n) { return std::string(n, ' '); }
std::string entry(const std::string& text) { return text + "\r"; }

// An amount as the part files hold it: the double, least significant byte
// first.
std::string stored(double amount) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(amount);
  std::string bytes;
  for (int i = 0; i < 8; ++i) bytes += static_cast<char>((bits >> (8 * i)) & 0xFF);
  return bytes;
}

const std::string zero_amount(8, '\0');

// The keys of a header line that passes every test.
std::string header_keys(const std::string& total_charges = "1000") {
  return entry("03/05/93") + entry("SMITH") + entry("ANNUAL CHECKUP") + entry("DR JONES") +
         entry(total_charges) + entry("ACC-123456789");
}

struct TypedLine {
  std::string date, check_number, insurance, own;
  double insurance_value, own_value;  // as held: to the cent
};

std::string line_keys(const TypedLine& line) {
  return entry(line.date) + entry(line.check_number) + entry(line.insurance) +
         entry(line.own);
}

// Nine lines over total charges of 1000: payments, a refund, zero payments,
// cents, a balance of exactly 0, the ends of the range, and a half cent that
// is held as the cent above it.
const std::vector<TypedLine> nine_lines = {
    {"01/02/93", "101", "200", "0", 200, 0},
    {"01/09/93", "102", "150.5", "49.5", 150.5, 49.5},
    {"02/01/93", "103", "100", "50", 100, 50},
    {"02/15/93", "", "-25", "", -25, 0},
    {"03/01/93", "105", "0", "0", 0, 0},
    {"12/31/93", "1234567", "0.01", "0.02", 0.01, 0.02},
    {"04/01/93", "107", "474.97", "0", 474.97, 0},
    {"04/15/93", "108", "-999999.96", "0", -999999.96, 0},
    {"05/01/93", "109", "999999.99", "0.005", 999999.99, 0.01},
};

// Lines 1 to 8 as the screen shows them once line 8 is done: the echo of a
// typed amount longer than the shown one is blanked before the amount is
// shown (474.97 leaves nothing at column 41).
const char* const shown_rows[] = {
    "1. 01/02/93       101             200.00        0.00        800.00",
    "2. 01/09/93       102             150.50       49.50        600.00",
    "3. 02/01/93       103             100.00       50.00        450.00",
    "4. 02/15/93                       -25.00        0.00        475.00",
    "5. 03/01/93       105               0.00        0.00        475.00",
    "6. 12/31/93       1234567           0.01        0.02        474.97",
    "7. 04/01/93       107             474.97        0.00          0.00",
    "8. 04/15/93       108         %99,999.96        0.00    999,999.96",
};

class PaymentLinesTest : public FlowTest {
 protected:
  PaymentLinesTest() { choose_drive('C'); }

  RunResult run_new_file(const std::string& keys) {
    console.type("N" + keys);
    return run();
  }

  void expect_waiting_in(const RunResult& result, Step step) {
    ASSERT_FALSE(result.floating_point_failure) << dump();
    ASSERT_FALSE(result.failed.has_value()) << "error " << result.failed->number << dump();
    ASSERT_TRUE(result.waiting_in.has_value()) << dump();
    EXPECT_EQ(result.waiting_in->kind, step.kind) << dump();
    EXPECT_EQ(result.waiting_in->line, step.line) << dump();
  }

  void expect_cursor(int row, int column) {
    EXPECT_EQ(screen.cursor_row(), row) << dump();
    EXPECT_EQ(screen.cursor_column(), column) << dump();
  }

  // A stored billing file to edit: header and nine lines in the working
  // copy. Its lines are then typed again in edit mode.
  void prepare_edit() {
    program->store.open("C:");
    clear_billing_file(program->working);
    program->working.total_charges = 1000;
    for (int k = 1; k <= 9; ++k) {
      PaymentLine& line = program->working.line(k);
      line.date = padded("01/0" + std::to_string(k) + "/93", 10);
      line.check_number = padded("CK" + std::to_string(k), 8);
      line.insurance_payment = 10;
      line.own_payment = 5;
    }
  }
  Step edit_line(int k) { return enter_payment_line(*program, {StepKind::enter_payment_line, k, LineMode::edit}); }
};

TEST_F(PaymentLinesTest, EightLinesShowTheirRunningBalances) {
  std::string keys = "N" + header_keys();
  for (int k = 0; k < 8; ++k) keys += line_keys(nine_lines[k]);
  console.type(keys);
  RunResult result = run();

  expect_waiting_in(result, {StepKind::enter_payment_line, 9});
  for (int k = 1; k <= 8; ++k) {
    EXPECT_EQ(row(6 + k), padded(shown_rows[k - 1], 80)) << "line " << k << dump();
    EXPECT_TRUE(attribute_run(screen, 6 + k, 1, 80, blue)) << "line " << k << dump();
  }
  EXPECT_EQ(row(15), padded("9.", 80)) << dump();
  expect_cursor(15, 4);
}

// A bill whose balance single precision showed a cent off (71,714.44): the
// balance is exact on the screen, the amounts are the cents' own doubles on
// disk, and the view shows the same after the store is read again.
TEST_F(PaymentLinesTest, TheBalanceIsExactToTheCentOnScreenAndOnDisk) {
  RunResult result = run_new_file(header_keys("78067.34") + entry("01/02/93") + entry("101") +
                                  entry("6313.02") + entry("39.89"));
  expect_waiting_in(result, {StepKind::enter_payment_line, 2});
  EXPECT_EQ(text(3, 68, 11), "$ 78,067.34") << dump();
  EXPECT_EQ(text(7, 57, 10), " 71,714.43") << dump();

  console.type(entry("") + "V1\r");
  result = run(*result.waiting_in);
  ASSERT_TRUE(waiting_in(result, StepKind::show_action_bar)) << dump();
  EXPECT_EQ(text(7, 57, 10), " 71,714.43") << dump();
  const std::string part1 = file_bytes("C/PART11.CLM");
  EXPECT_EQ(part1.substr(59, 8), stored(78067.34));
  EXPECT_EQ(part1.substr(77, 8), stored(6313.02));
  EXPECT_EQ(part1.substr(85, 8), stored(39.89));
}

// Nine lines of cents on a total where single precision showed a wrong cent
// on every line: every balance shown is the one counted in whole cents.
TEST_F(PaymentLinesTest, NineLinesOfCentsKeepEveryBalanceExact) {
  const long long total = 8640027;  // 86,400.27
  const long long insurance[9] = {827468, 666728, 348669, 90963, 839724,
                                  756888, 415066, 485659, 420884};
  const long long own[9] = {1391, 2602, 2785, 2081, 451, 2476, 9679, 7624, 2394};
  const auto text_of = [](long long cents) {
    char buffer[32];
    const long long magnitude = cents < 0 ? -cents : cents;
    std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld", cents < 0 ? "-" : "", magnitude / 100,
                  magnitude % 100);
    return std::string(buffer);
  };
  const auto line_of = [&](int k) {
    return entry("01/02/93") + entry("") + entry(text_of(insurance[k])) + entry(text_of(own[k]));
  };
  std::vector<std::string> balances;
  long long balance = total;
  for (int k = 0; k < 9; ++k) {
    balance -= insurance[k] + own[k];
    std::string expected = text_of(balance);
    // The amount mask: thousands commas and right alignment in ten cells.
    const std::size_t point = expected.find('.');
    const std::size_t first = expected[0] == '-' ? 1 : 0;
    for (std::size_t at = point; at > first + 3; at -= 3) expected.insert(at - 3, ",");
    balances.push_back(std::string(10 - expected.size(), ' ') + expected);
  }
  const auto shown = [&](int k) { return text(6 + k, 57, 10); };

  std::string keys = header_keys(text_of(total));
  for (int k = 0; k < 8; ++k) keys += line_of(k);
  RunResult result = run_new_file(keys);
  expect_waiting_in(result, {StepKind::enter_payment_line, 9});
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(shown(k), balances[k - 1]) << "line " << k << dump();

  console.type(line_of(8) + "V1\r");
  result = run(*result.waiting_in);
  ASSERT_TRUE(waiting_in(result, StepKind::edit_prompt)) << dump();
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(shown(k), balances[k - 1]) << "line " << k << dump();
}

TEST_F(PaymentLinesTest, NinthLineAppendsTheBillingFileWithExactBytes) {
  std::string keys = header_keys();
  for (const TypedLine& line : nine_lines) keys += line_keys(line);
  RunResult result = run_new_file(keys);

  // No further question: the store opens again and the menu counts 1.
  expect_waiting_in(result, {StepKind::main_menu_wait});
  EXPECT_EQ(text(24, 55, 19), "NUMBER OF FILES:  1") << dump();

  // The amounts' encoding, fixed by hand for two of them.
  ASSERT_EQ(stored(1000), std::string("\x00\x00\x00\x00\x00\x40\x8F\x40", 8));
  ASSERT_EQ(stored(200), std::string("\x00\x00\x00\x00\x00\x00\x69\x40", 8));

  auto group = [&](int k) {
    const TypedLine& line = nine_lines[k - 1];
    return padded(line.date, 10) + stored(line.insurance_value) + stored(line.own_value);
  };
  const std::string part1 = padded("03/05/93", 9) + padded("SMITH", 10) +
                            padded("ANNUAL CHECKUP", 20) + padded("DR JONES", 20) +
                            stored(1000) + group(1);
  std::string part5;
  for (const TypedLine& line : nine_lines) part5 += padded(line.check_number, 8);
  const std::string expected[] = {part1,
                                  group(2) + group(3) + group(4),
                                  group(5) + group(6) + group(7),
                                  group(8) + group(9),
                                  part5,
                                  padded("ACC-123456789", 15)};
  for (int f = 0; f < 6; ++f) EXPECT_EQ(file_bytes(part_files[f]), expected[f]) << part_files[f];
}

// What a view or the search list left in the working copy must not reach a
// new billing file that ends early.
TEST_F(PaymentLinesTest, EarlyEndStoresTheLaterLinesBlank) {
  for (int k = 1; k <= 9; ++k) {
    PaymentLine& line = program->working.line(k);
    line.date = "OLD" + std::to_string(k);
    line.check_number = "OLDCHK";
    line.insurance_payment = 77;
    line.own_payment = 88;
  }
  program->working.account_number = "OLD ACCOUNT";

  RunResult result = run_new_file(header_keys() + line_keys(nine_lines[0]) +
                                  line_keys(nine_lines[1]) + entry(""));
  expect_waiting_in(result, {StepKind::main_menu_wait});
  EXPECT_EQ(text(24, 55, 19), "NUMBER OF FILES:  1") << dump();

  const std::string blank_group = blanks(10) + zero_amount + zero_amount;
  const std::string line1 =
      "01/02/93  " + stored(200) + zero_amount;
  const std::string line2 = "01/09/93  " + stored(150.5f) + stored(49.5f);
  EXPECT_EQ(file_bytes("C/PART11.CLM"), padded("03/05/93", 9) + padded("SMITH", 10) +
                                            padded("ANNUAL CHECKUP", 20) +
                                            padded("DR JONES", 20) + stored(1000) + line1);
  EXPECT_EQ(file_bytes("C/PART22.CLM"), line2 + blank_group + blank_group);
  EXPECT_EQ(file_bytes("C/PART33.CLM"), blank_group + blank_group + blank_group);
  EXPECT_EQ(file_bytes("C/PART44.CLM"), blank_group + blank_group);
  EXPECT_EQ(file_bytes("C/PART55.CLM"), padded("101", 8) + padded("102", 8) + blanks(56));
  EXPECT_EQ(file_bytes("C/PART66.CLM"), padded("ACC-123456789", 15));
}

TEST_F(PaymentLinesTest, EmptyFirstDateAppendsAllNineLinesBlank) {
  RunResult result = run_new_file(header_keys() + entry("   "));
  expect_waiting_in(result, {StepKind::main_menu_wait});
  const std::string blank_group = blanks(10) + zero_amount + zero_amount;
  EXPECT_EQ(file_bytes("C/PART11.CLM").substr(59), stored(1000) + blank_group);
  EXPECT_EQ(file_bytes("C/PART22.CLM"), blank_group + blank_group + blank_group);
  EXPECT_EQ(file_bytes("C/PART55.CLM"), blanks(72));
}

TEST_F(PaymentLinesTest, AppendGoesAfterTheFilesAlreadyStored) {
  // Two billing files already stored: the new one becomes record 3.
  write_file("C/PART11.CLM", std::string(2 * 93, 'x'));
  set_store_records('C', 2);
  RunResult result = run_new_file(header_keys() + entry(""));
  expect_waiting_in(result, {StepKind::main_menu_wait});
  EXPECT_EQ(text(24, 55, 19), "NUMBER OF FILES:  3") << dump();
  const std::string part1 = file_bytes("C/PART11.CLM");
  ASSERT_EQ(part1.size(), 3u * 93) << dump();
  EXPECT_EQ(part1.substr(0, 186), std::string(186, 'x'));
  EXPECT_EQ(part1.substr(186, 9), padded("03/05/93", 9));
  EXPECT_EQ(file_bytes("C/PART66.CLM").size(), 3u * 15);
}

// Line 5: a date of nine characters brings the bar; after the key row 24 is
// blank up to column 77 and the line starts again from its label.
TEST_F(PaymentLinesTest, TooLongDateShowsTheBarThenTheLineStartsAgain) {
  std::string keys = header_keys();
  for (int k = 0; k < 4; ++k) keys += line_keys(nine_lines[k]);
  keys += entry("1/31/1999");

  RunResult bar = run_new_file(keys);
  expect_waiting_in(bar, {StepKind::enter_payment_line, 5});
  EXPECT_EQ(text(24, 1, 59), out_of_range_bar + " ") << dump();
  EXPECT_TRUE(attribute_run(screen, 24, 1, 58, red_bar)) << dump();
}

TEST_F(PaymentLinesTest, AfterTheBarKeyRowTwentyFourIsBlankAndTheDateIsAskedAgain) {
  std::string keys = header_keys();
  for (int k = 0; k < 4; ++k) keys += line_keys(nine_lines[k]);
  keys += entry("1/31/1999") + "x";

  RunResult result = run_new_file(keys);
  expect_waiting_in(result, {StepKind::enter_payment_line, 5});
  // The account number and the file number are gone too.
  EXPECT_EQ(row(24), blanks(80)) << dump();
  EXPECT_TRUE(attribute_run(screen, 24, 1, 77, blue)) << dump();
  EXPECT_EQ(row(11), padded("5.", 80)) << dump();
  expect_cursor(11, 4);
}

// The blanks after the bar's key cover 77 cells: on a row 24 full of other
// text, columns 78 to 80 keep theirs.
TEST_F(PaymentLinesTest, BarAndItsErasingCoverExactlyTheirCells) {
  prepare_edit();
  const Step step{StepKind::enter_payment_line, 2};
  print_at(*program, 24, 1, std::string(80, 'X'));

  console.type(entry("1/31/1999") + "x");
  expect_waiting_in(run(step), step);
  EXPECT_EQ(row(24), blanks(77) + "XXX") << dump();
  EXPECT_TRUE(attribute_run(screen, 24, 1, 77, blue)) << dump();
}

// One amount typed as the insurance payment of line 1.
struct AmountCase {
  const char* name;
  std::string typed;
  std::string shown;  // empty: refused
};

void PrintTo(const AmountCase& c, std::ostream* out) { *out << c.name; }

class PaymentAmountTest : public PaymentLinesTest,
                          public ::testing::WithParamInterface<AmountCase> {};

TEST_P(PaymentAmountTest, InsurancePaymentIsShownOrRefused) {
  const AmountCase& c = GetParam();
  RunResult result =
      run_new_file(header_keys() + entry("01/02/93") + entry("101") + entry(c.typed));
  expect_waiting_in(result, {StepKind::enter_payment_line, 1});
  if (c.shown.empty()) {
    EXPECT_EQ(text(24, 1, 58), out_of_range_bar) << dump();
    return;
  }
  EXPECT_EQ(text(7, 31, 10), c.shown) << dump();
  EXPECT_EQ(text(24, 1, 13), blanks(13)) << dump();
  expect_cursor(7, 48);  // on to the own payment
}

TEST_P(PaymentAmountTest, OwnPaymentIsShownOrRefused) {
  const AmountCase& c = GetParam();
  RunResult result = run_new_file(header_keys() + entry("01/02/93") + entry("101") +
                                  entry("0") + entry(c.typed));
  if (c.shown.empty()) {
    expect_waiting_in(result, {StepKind::enter_payment_line, 1});
    EXPECT_EQ(text(24, 1, 58), out_of_range_bar) << dump();
    return;
  }
  expect_waiting_in(result, {StepKind::enter_payment_line, 2});
  EXPECT_EQ(text(7, 43, 10), c.shown) << dump();
}

INSTANTIATE_TEST_SUITE_P(
    Amounts, PaymentAmountTest,
    ::testing::Values(AmountCase{"largest_accepted", "999999.99", "999,999.99"},
                      AmountCase{"rounds_to_a_million", "999999.995", ""},
                      AmountCase{"beyond_single", "1E39", ""},
                      AmountCase{"beyond_single_negative", "-1E39", ""},
                      AmountCase{"rounds_below_the_range", "-999999.995", ""},
                      AmountCase{"lowest_accepted", "-999999.99", "%99,999.99"},
                      AmountCase{"half_cent", "0.005", "      0.01"},
                      AmountCase{"negative_half_cent", "-0.005", "     -0.01"},
                      AmountCase{"below_half_a_cent", "0.004", "      0.00"},
                      AmountCase{"above_single_precision_cents", "140000.01", "140,000.01"},
                      AmountCase{"refund", "-25", "    -25.00"},
                      AmountCase{"zero", "0", "      0.00"},
                      AmountCase{"empty", "", "      0.00"}),
    [](const ::testing::TestParamInfo<AmountCase>& info) { return info.param.name; });

// Amounts typed with 1 to 12 characters, at each payment column: the row
// shows the kept amount and nothing of the echo, however far it ran.
struct EchoCase {
  std::string typed;
  std::string shown;  // 10 cells
};

const EchoCase echo_cases[] = {
    {"5", "      5.00"},           {"12", "     12.00"},
    {"1.5", "      1.50"},         {"12.5", "     12.50"},
    {"100.5", "    100.50"},       {"1500.3", "  1,500.30"},
    {"1500.32", "  1,500.32"},     {"150.0000", "    150.00"},
    {"12,345.67", " 12,345.67"},   {"-12,345.67", "-12,345.67"},
    {"  12,345.67", " 12,345.67"}, {"123456.78900", "123,456.79"},
};

TEST_F(PaymentLinesTest, AnAcceptedInsurancePaymentLeavesNothingOfItsEcho) {
  for (const EchoCase& c : echo_cases) {
    SCOPED_TRACE("[" + c.typed + "]");
    ASSERT_EQ(c.typed.size(), static_cast<std::size_t>(&c - echo_cases + 1));
    RunResult result =
        run_new_file(header_keys("999999.99") + entry("01/02/93") + entry("101") + entry(c.typed));
    expect_waiting_in(result, {StepKind::enter_payment_line, 1});
    // Typed from column 36; the amount fills 31-40, and 41 up to the own
    // payment's column 48 are blank on blue.
    EXPECT_EQ(text(7, 31, 17), c.shown + blanks(7)) << dump();
    EXPECT_TRUE(attribute_run(screen, 7, 31, 50, blue)) << dump();
    expect_cursor(7, 48);
  }
}

TEST_F(PaymentLinesTest, AnAcceptedOwnPaymentLeavesNothingOfItsEcho) {
  for (const EchoCase& c : echo_cases) {
    SCOPED_TRACE("[" + c.typed + "]");
    RunResult result = run_new_file(header_keys("999999.99") + entry("01/02/93") + entry("101") +
                                    entry("0") + entry(c.typed));
    expect_waiting_in(result, {StepKind::enter_payment_line, 2});
    // Typed from column 48; the amount fills 43-52 and the balance 57-66.
    EXPECT_EQ(text(7, 43, 14), c.shown + blanks(4)) << dump();
    EXPECT_EQ(text(7, 67, 14), blanks(14)) << dump();
    EXPECT_TRUE(attribute_run(screen, 7, 1, 80, blue)) << dump();
  }
}

// The same in edit mode, where the line is typed over a stored one.
TEST_F(PaymentLinesTest, AnEditedAmountLeavesNothingOfItsEcho) {
  prepare_edit();
  const Step step{StepKind::enter_payment_line, 3, LineMode::edit};
  console.type(entry("01/03/93") + entry("CK") + entry("1500.32") + entry("-12,345.67"));
  EXPECT_EQ(run_step(*program, step), (Step{StepKind::show_billing_file}));
  EXPECT_EQ(row(9).substr(0, 56),
            "3. 01/03/93       CK            1,500.32  -12,345.67    ") << dump();
}

TEST_F(PaymentLinesTest, RefusedAmountIsAskedAgainUntilOneFits) {
  RunResult result =
      run_new_file(header_keys() + entry("01/02/93") + entry("101") + entry("1E39") + "x" +
                   entry("999999.995") + "x" + entry("100.00"));
  expect_waiting_in(result, {StepKind::enter_payment_line, 1});
  EXPECT_EQ(program->working.line(1).insurance_payment, 100.0);
  // "100.00" typed at column 36 ran to column 41; the shown amount ends at
  // 40 and nothing of the echo is left after it.
  EXPECT_EQ(text(7, 31, 11), "    100.00 ") << dump();
  EXPECT_TRUE(attribute_run(screen, 7, 41, 7, blue)) << dump();
  EXPECT_EQ(row(24), blanks(80)) << dump();
  expect_cursor(7, 48);
}

TEST_F(PaymentLinesTest, TooLongCheckNumberIsRefused) {
  RunResult result = run_new_file(header_keys() + entry("01/02/93") + entry("12345678") +
                                  "x" + entry("1234567"));
  expect_waiting_in(result, {StepKind::enter_payment_line, 1});
  EXPECT_EQ(text(7, 19, 13), padded("1234567", 13)) << dump();
  EXPECT_EQ(program->working.line(1).check_number, "1234567");
  expect_cursor(7, 36);
}

// Every line, in edit mode so that each can be reached directly: a value
// refused with the bar leaves nothing of its echo, however far the echo ran
// past the blanks printed before the value is asked again, and the line
// finished after it shows only what it keeps.
class LineLayoutTest : public PaymentLinesTest, public ::testing::WithParamInterface<int> {};

TEST_P(LineLayoutTest, ARefusedValueLeavesNothingOfItsEcho) {
  const int k = GetParam();
  const int r = 6 + k;
  prepare_edit();
  const Step step{StepKind::enter_payment_line, k, LineMode::edit};
  print_at(*program, r, 1, std::string(80, 'X'));
  const std::string label = std::to_string(k) + ".";
  // The row from column 1 as the line leaves it: the 76 blanks of the edit
  // first, so the last four cells keep what was there.
  const auto line_row = [](const std::string& shown) { return padded(shown, 76) + "XXXX"; };

  // A real date too long for the line, quoted with blanks: columns 4 to 43.
  const std::string long_date = "\"1/31/1999" + blanks(29) + "\"";
  console.type(entry(long_date) + "x");
  expect_waiting_in(run(step), step);
  EXPECT_EQ(row(r), line_row(label)) << dump();
  EXPECT_TRUE(attribute_run(screen, r, 1, 76, blue)) << dump();
  expect_cursor(r, 4);

  const std::string long_check = "ABCDEFGHIJKLMNOPQRST";  // columns 19-38
  console.type(entry("01/01/93") + entry(long_check) + "x");
  expect_waiting_in(run(step), step);
  EXPECT_EQ(row(r), line_row(label + " 01/01/93")) << dump();
  expect_cursor(r, 19);

  const std::string long_amount = "1000000.000000000000";  // 20 characters
  console.type(entry("01/01/93") + entry("CK") + entry(long_amount) + "x");
  expect_waiting_in(run(step), step);
  EXPECT_EQ(row(r), line_row(padded(label + " 01/01/93", 18) + "CK")) << dump();
  expect_cursor(r, 36);

  const std::string with_insurance = padded(label + " 01/01/93", 18) + padded("CK", 12) +
                                     "     10.00";
  console.type(entry("01/01/93") + entry("CK") + entry("10") + entry(long_amount) + "x");
  expect_waiting_in(run(step), step);
  EXPECT_EQ(row(r), line_row(with_insurance)) << dump();
  expect_cursor(r, 48);

  // The whole line, with a refusal at each field on the way.
  console.type(entry(long_date) + "x" + entry("01/01/93") + entry(long_check) + "x" +
               entry("CK") + entry(long_amount) + "x" + entry("10") + entry(long_amount) +
               "x" + entry("5"));
  EXPECT_EQ(run_step(*program, step), (Step{StepKind::show_billing_file}));
  char balance[16];
  std::snprintf(balance, sizeof balance, "%10.2f", 1000.0 - 15 * k);
  EXPECT_EQ(row(r), line_row(padded(with_insurance, 42) + "      5.00    " + balance)) << dump();
  EXPECT_TRUE(attribute_run(screen, r, 1, 76, blue)) << dump();
}

INSTANTIATE_TEST_SUITE_P(AllLines, LineLayoutTest, ::testing::Range(1, 10));

TEST_F(PaymentLinesTest, EditedLineUsesTheBalanceBeforeItAndGoesBackToTheDisplay) {
  prepare_edit();
  // Lines 1 to 3 pay 15 each and leave balance 3 at 999999.99.
  program->working.total_charges = 1000044.99;
  console.type(entry("07/04/93") + entry("555") + entry("999999.99") + entry("0.005"));

  Step next = edit_line(4);
  EXPECT_EQ(next, (Step{StepKind::show_billing_file}));
  EXPECT_EQ(row(10).substr(0, 66),
            "4. 07/04/93       555         999,999.99        0.01         -0.01") << dump();
  EXPECT_EQ(running_balances(program->working)[4], -0.01);
  const PaymentLine& line = program->working.line(4);
  EXPECT_EQ(line.date, "07/04/93");
  EXPECT_EQ(line.check_number, "555");
  EXPECT_EQ(line.insurance_payment, 999999.99);
  EXPECT_EQ(line.own_payment, 0.01);
  EXPECT_EQ(program->working.line(5).date, padded("01/05/93", 10));  // others untouched
}

TEST_F(PaymentLinesTest, EditedLineNineAlsoGoesBackToTheDisplay) {
  prepare_edit();
  console.type(entry("07/04/93") + entry("") + entry("") + entry(""));
  EXPECT_EQ(edit_line(9), (Step{StepKind::show_billing_file}));
  EXPECT_EQ(file_bytes("C/PART11.CLM"), "");  // nothing written in edit mode
}

TEST_F(PaymentLinesTest, EmptyDateInEditModeZeroesPaymentsKeepsCheckAndGoesToActionBar) {
  prepare_edit();
  print_at(*program, 10, 1, std::string(80, 'X'));
  console.type(entry(""));

  Step next = edit_line(4);
  EXPECT_EQ(next, (Step{StepKind::show_action_bar}));
  EXPECT_EQ(row(10), "4." + blanks(74) + "XXXX") << dump();
  const PaymentLine& line = program->working.line(4);
  EXPECT_EQ(line.date, "");
  EXPECT_EQ(line.check_number, padded("CK4", 8));
  EXPECT_EQ(line.insurance_payment, 0.0f);
  EXPECT_EQ(line.own_payment, 0.0f);
  EXPECT_EQ(file_bytes("C/PART11.CLM"), "");
}

TEST_F(PaymentLinesTest, RunningBalancesRunFromTheTotalCharges) {
  clear_billing_file(program->working);
  program->working.total_charges = 1000;
  for (int k = 1; k <= 9; ++k) {
    program->working.line(k).insurance_payment = nine_lines[k - 1].insurance_value;
    program->working.line(k).own_payment = nine_lines[k - 1].own_value;
  }
  const RunningBalances balances = running_balances(program->working);
  const double expected[10] = {1000, 800, 600, 450, 475, 475, 474.97, 0, 999999.96, -0.04};
  for (int k = 0; k <= 9; ++k) EXPECT_EQ(balances[k], expected[k]) << "balance " << k;
}

TEST(NextBalanceTest, IsExactToTheCent) {
  struct Case {
    double previous, insurance, own, balance;
  };
  const Case cases[] = {
      {1000, 200, 0, 800},
      {450, -25, 0, 475},  // a refund raises the balance
      // In single precision this showed 71,714.44.
      {78067.34, 6313.02, 39.89, 71714.43},
      // 0.3 - (0.1 + 0.2) is -5.6E-17 in double precision: held as 0.
      {0.3, 0.1, 0.2, 0},
      {999999.99, 999999.99, 0.01, -0.01},
      {-999999.99, 999999.99, 999999.99, -2999999.97},
  };
  for (const Case& c : cases) {
    PaymentLine line;
    line.insurance_payment = c.insurance;
    line.own_payment = c.own;
    const double balance = next_balance(c.previous, line);
    EXPECT_EQ(balance, c.balance) << c.previous;
    if (balance == 0) {
      EXPECT_FALSE(std::signbit(balance)) << "a zero balance is never negative";
    }
  }
}

}  // namespace
}  // namespace claimpad::testing
