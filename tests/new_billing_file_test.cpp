// The header entry of a new billing file, driven through the real start-up
// and main menu: the screen it draws, each field's refusal and what the
// screen shows after it, the hand-over to payment line 1, and the refusal
// of a full store.

#include <unistd.h>

#include <string>

#include "claimpad/steps.h"
#include "store/billing_store.h"
#include "support/flow_fixture.h"

namespace claimpad::testing {
namespace {

constexpr unsigned char blue = 0x1F;      // (15, 9)
constexpr unsigned char red_box = 0x04;   // (4, 0)
constexpr unsigned char red_bar = 0x4F;   // (15, 12)

const std::string heading =
    "DATE      PATIENT     REASON                 PROVIDER             TOTAL CHARGES";

constexpr off_t full_length = static_cast<off_t>(max_billing_files) * 93;

std::string blanks(int n) { return std::string(n, ' '); }

// Keys for one typed entry.
std::string entry(const std::string& text) { return text + "\r"; }

// The header line up to (not including) the total charges.
std::string text_fields() {
  return entry("03/05/93") + entry("SMITH") + entry("ANNUAL CHECKUP") + entry("DR JONES");
}

class NewBillingFileTest : public FlowTest {
 protected:
  NewBillingFileTest() { choose_drive('C'); }

  // Main menu key N, then the given keys.
  RunResult run_new_file(const std::string& keys) {
    console.type("N" + keys);
    return run();
  }

  void expect_waiting_in(const RunResult& result, Step step) {
    ASSERT_TRUE(result.waiting_in.has_value()) << dump();
    EXPECT_EQ(result.waiting_in->kind, step.kind) << dump();
    EXPECT_EQ(result.waiting_in->line, step.line) << dump();
  }

  // All six part files of 32767 records (sparse).
  void make_full_store() { set_store_records('C', max_billing_files); }

  void expect_cursor(int row, int column) {
    EXPECT_EQ(screen.cursor_row(), row) << dump();
    EXPECT_EQ(screen.cursor_column(), column) << dump();
  }
};

TEST_F(NewBillingFileTest, FirstScreenShowsHeadingFileNumberSampleAndDateBox) {
  // Twelve billing files in the store: the new one is number 13.
  set_store_records('C', 12);
  RunResult result = run_new_file("");

  expect_waiting_in(result, {StepKind::enter_new_billing_file});
  EXPECT_EQ(row(1), heading + " ") << dump();
  EXPECT_EQ(row(2), blanks(80)) << dump();
  EXPECT_EQ(text(24, 65, 10), "FILE #  13") << dump();  // "FILE # ", a blank, 13 at 73
  EXPECT_EQ(text(4, 1, 13), "EX. 03/05/93 ") << dump();
  EXPECT_TRUE(attribute_run(screen, 4, 1, 12, blue)) << dump();
  // The date box: 8 red cells; the rest of the 40 blanked cells blue.
  EXPECT_EQ(row(3), blanks(80)) << dump();
  EXPECT_TRUE(attribute_run(screen, 3, 1, 8, red_box)) << dump();
  EXPECT_TRUE(attribute_run(screen, 3, 9, 72, blue)) << dump();
  // Nothing of the main menu is left.
  for (int r = 5; r <= 23; ++r) EXPECT_EQ(row(r), blanks(80)) << "row " << r << dump();
  expect_cursor(3, 1);
}

TEST_F(NewBillingFileTest, CompleteHeaderHandsOverToPaymentLineOne) {
  RunResult result = run_new_file(text_fields() + entry("1234.5") + entry("ACC-123456789"));

  expect_waiting_in(result, {StepKind::enter_payment_line, 1});
  EXPECT_EQ(row(1), heading + " ") << dump();
  EXPECT_EQ(row(3),
            "03/05/93  SMITH       ANNUAL CHECKUP         DR JONES              $  1,234.50  ")
      << dump();
  EXPECT_TRUE(attribute_run(screen, 3, 1, 80, blue)) << dump();
  EXPECT_EQ(row(4), blanks(80)) << dump();
  EXPECT_TRUE(attribute_run(screen, 4, 1, 80, blue)) << dump();
  EXPECT_EQ(row(5),
            "   DATE          CHECK #          INSUR      OUR PYT        BALANCE" + blanks(13))
      << dump();
  EXPECT_EQ(row(6), std::string(80, '=')) << dump();
  for (int k = 1; k <= 9; ++k) {
    EXPECT_EQ(row(6 + k), std::to_string(k) + "." + blanks(78)) << "line " << k << dump();
  }
  EXPECT_EQ(row(24), blanks(18) + "ACCOUNT #: ACC-123456789" + blanks(22) + "FILE #  1" +
                         blanks(7))
      << dump();
  EXPECT_TRUE(attribute_run(screen, 24, 1, 80, blue)) << dump();

  // The typed values are in the working copy.
  const BillingFile& working = program->working;
  EXPECT_EQ(working.date, "03/05/93");
  EXPECT_EQ(working.patient, "SMITH");
  EXPECT_EQ(working.reason, "ANNUAL CHECKUP");
  EXPECT_EQ(working.provider, "DR JONES");
  EXPECT_EQ(working.total_charges, 1234.5f);
  EXPECT_EQ(working.account_number, "ACC-123456789");
  expect_cursor(7, 4);
}

// One text field typed once: at its limit it is accepted, one beyond it is
// refused and the field is asked again.
struct TextFieldCase {
  const char* name;
  std::string before;  // the keys of the fields before it
  int column;
  int blanked;
  int box_width;
  std::string typed;
  bool accepted;
  std::string shown;  // accepted: the cells from the column, limit wide
};

void PrintTo(const TextFieldCase& c, std::ostream* out) { *out << c.name; }

class TextFieldTest : public NewBillingFileTest,
                      public ::testing::WithParamInterface<TextFieldCase> {};

TEST_P(TextFieldTest, LimitDecidesAndScreenShowsTheOutcome) {
  const TextFieldCase& c = GetParam();
  RunResult result = run_new_file(c.before + entry(c.typed));
  expect_waiting_in(result, {StepKind::enter_new_billing_file});

  if (c.accepted) {
    EXPECT_EQ(text(3, c.column, static_cast<int>(c.shown.size())), c.shown) << dump();
    EXPECT_TRUE(attribute_run(screen, 3, c.column, static_cast<int>(c.shown.size()), blue))
        << dump();
    EXPECT_EQ(text(24, 31, 21), blanks(21)) << dump();
    return;
  }
  EXPECT_EQ(text(24, 31, 22), "TOO LONG - TRY AGAIN  ") << dump();
  EXPECT_TRUE(attribute_run(screen, 24, 31, 21, blue)) << dump();
  // The field's cells blanked and its box drawn again; the echo is gone.
  EXPECT_EQ(text(3, c.column, c.blanked), blanks(c.blanked)) << dump();
  EXPECT_TRUE(attribute_run(screen, 3, c.column, c.box_width, red_box)) << dump();
  EXPECT_TRUE(
      attribute_run(screen, 3, c.column + c.box_width, c.blanked - c.box_width, blue))
      << dump();
  expect_cursor(3, c.column);
}

const std::string d = entry("03/05/93");
const std::string dp = d + entry("SMITH");
const std::string dpr = dp + entry("ANNUAL CHECKUP");

INSTANTIATE_TEST_SUITE_P(
    HeaderFields, TextFieldTest,
    ::testing::Values(
        TextFieldCase{"date_8", "", 1, 40, 8, "12/31/93", true, "12/31/93  "},
        TextFieldCase{"date_9", "", 1, 40, 8, "1/31/1999", false, ""},
        // Blanks around an unquoted entry are stripped before the count.
        TextFieldCase{"date_stripped", "", 1, 40, 8, "   1/5/2025   ", true, "1/5/2025"},
        TextFieldCase{"date_empty", "", 1, 40, 8, "", true, blanks(10)},
        TextFieldCase{"patient_10", d, 11, 41, 10, "ABCDEFGHIJ", true, "ABCDEFGHIJ  "},
        TextFieldCase{"patient_11", d, 11, 41, 10, "ABCDEFGHIJK", false, ""},
        TextFieldCase{"patient_short", d, 11, 41, 10, "LI", true, "LI          "},
        TextFieldCase{"patient_empty", d, 11, 41, 10, "", true, blanks(12)},
        TextFieldCase{"reason_empty", dp, 23, 38, 19, "", true, blanks(23)},
        TextFieldCase{"provider_empty", dpr, 46, 28, 20, "", true, blanks(22)},
        // The reason's box is 19 cells, but 20 characters are accepted.
        TextFieldCase{"reason_20", dp, 23, 38, 19, "ABCDEFGHIJKLMNOPQRST", true,
                      "ABCDEFGHIJKLMNOPQRST   "},
        TextFieldCase{"reason_21", dp, 23, 38, 19, "ABCDEFGHIJKLMNOPQRSTU", false, ""},
        TextFieldCase{"provider_20", dpr, 46, 28, 20, "ABCDEFGHIJKLMNOPQRST", true,
                      "ABCDEFGHIJKLMNOPQRST  "},
        TextFieldCase{"provider_21", dpr, 46, 28, 20, "ABCDEFGHIJKLMNOPQRSTU", false, ""}),
    [](const ::testing::TestParamInfo<TextFieldCase>& info) { return info.param.name; });

// A text of `length` characters, all different from a blank.
std::string letters(int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

// A refused text whose echo runs past the cells that are blanked before the
// field is asked again: exactly those cells turn blue, the next one keeps
// its red echo.
struct BlankedCase {
  const char* name;
  std::string before;
  int column;
  int blanked;
};

void PrintTo(const BlankedCase& c, std::ostream* out) { *out << c.name; }

class BlankedCellsTest : public NewBillingFileTest,
                         public ::testing::WithParamInterface<BlankedCase> {};

TEST_P(BlankedCellsTest, RefusedFieldBlanksExactlyItsCells) {
  const BlankedCase& c = GetParam();
  const std::string typed = letters(c.blanked + 3);
  RunResult result = run_new_file(c.before + entry(typed));
  expect_waiting_in(result, {StepKind::enter_new_billing_file});
  EXPECT_EQ(text(24, 31, 21), "TOO LONG - TRY AGAIN ") << dump();
  EXPECT_EQ(text(3, c.column, c.blanked + 3), blanks(c.blanked) + typed.substr(c.blanked))
      << dump();
  EXPECT_TRUE(attribute_run(screen, 3, c.column + c.blanked, 3, red_box)) << dump();
}

INSTANTIATE_TEST_SUITE_P(
    HeaderFields, BlankedCellsTest,
    ::testing::Values(BlankedCase{"patient", d, 11, 41},
                      BlankedCase{"reason", dp, 23, 38}, BlankedCase{"provider", dpr, 46, 28}),
    [](const ::testing::TestParamInfo<BlankedCase>& info) { return info.param.name; });

TEST_F(NewBillingFileTest, TooLongDateShowsMessageAndDrawsSampleAgain) {
  RunResult refused = run_new_file(entry("1/31/1999"));
  expect_waiting_in(refused, {StepKind::enter_new_billing_file});
  EXPECT_EQ(text(24, 31, 21), "TOO LONG - TRY AGAIN ") << dump();
  EXPECT_EQ(text(4, 1, 13), "EX. 03/05/93 ") << dump();
  EXPECT_TRUE(attribute_run(screen, 4, 1, 12, blue)) << dump();
  EXPECT_EQ(text(3, 1, 10), blanks(10)) << dump();
  EXPECT_TRUE(attribute_run(screen, 3, 1, 8, red_box)) << dump();
  expect_cursor(3, 1);
}

// The erasing of the message is seen once the next field waits.
TEST_F(NewBillingFileTest, AcceptedValueAfterRefusalErasesTheMessage) {
  RunResult result = run_new_file(entry("1/31/1999") + entry("1/2/93"));
  expect_waiting_in(result, {StepKind::enter_new_billing_file});
  EXPECT_EQ(text(24, 31, 21), blanks(21)) << dump();
  EXPECT_TRUE(attribute_run(screen, 24, 31, 21, blue)) << dump();
  EXPECT_EQ(text(3, 1, 10), "1/2/93    ") << dump();
  EXPECT_TRUE(attribute_run(screen, 3, 1, 10, blue)) << dump();
  EXPECT_EQ(text(4, 1, 13), blanks(13)) << dump();
  EXPECT_EQ(program->working.date, "1/2/93");
  expect_cursor(3, 11);
}

// The total charges typed once: refused values show their message on row 4
// and wait for a key; accepted ones show with the money mask.
struct ChargesCase {
  const char* name;
  std::string typed;
  std::string message;  // empty: accepted
  std::string shown;    // accepted: 11 cells from column 68
};

void PrintTo(const ChargesCase& c, std::ostream* out) { *out << c.name; }

class TotalChargesTest : public NewBillingFileTest,
                         public ::testing::WithParamInterface<ChargesCase> {};

TEST_P(TotalChargesTest, RefusesOrShowsTheAmount) {
  const ChargesCase& c = GetParam();
  RunResult result = run_new_file(text_fields() + entry(c.typed));
  ASSERT_FALSE(result.floating_point_failure) << dump();
  expect_waiting_in(result, {StepKind::enter_new_billing_file});

  if (c.message.empty()) {
    EXPECT_EQ(text(3, 68, 11), c.shown) << dump();
    EXPECT_TRUE(attribute_run(screen, 3, 68, 13, blue)) << dump();
    EXPECT_EQ(text(24, 19, 10), "ACCOUNT #:") << dump();  // on to the account number
    return;
  }
  EXPECT_EQ(text(4, 1, 45), c.message + blanks(45 - static_cast<int>(c.message.size())))
      << dump();
  EXPECT_TRUE(attribute_run(screen, 4, 1, static_cast<int>(c.message.size()), red_box))
      << dump();
  EXPECT_EQ(text(24, 19, 10), blanks(10)) << dump();  // still in the total charges
}

class RefusedChargesTest : public TotalChargesTest {};

TEST_P(RefusedChargesTest, AfterTheKeyTheBoxIsDrawnAnew) {
  const ChargesCase& c = GetParam();
  RunResult result = run_new_file(text_fields() + entry(c.typed) + "x");
  expect_waiting_in(result, {StepKind::enter_new_billing_file});
  EXPECT_EQ(text(4, 1, 44), blanks(44)) << dump();
  EXPECT_TRUE(attribute_run(screen, 4, 1, 44, blue)) << dump();
  EXPECT_EQ(text(3, 68, 13), "      .      ") << dump();
  EXPECT_TRUE(attribute_run(screen, 3, 68, 9, red_box)) << dump();
  EXPECT_TRUE(attribute_run(screen, 3, 77, 4, blue)) << dump();
  expect_cursor(3, 68);
}

// A refused amount is asked again until an accepted one follows.
TEST_F(NewBillingFileTest, RefusedChargesThenAcceptedOnesGoOnToTheAccountNumber) {
  RunResult result = run_new_file(text_fields() + entry("1E39") + "x" + entry("") + "x" +
                                  entry("999999.995") + "x" + entry("250.75"));
  expect_waiting_in(result, {StepKind::enter_new_billing_file});
  EXPECT_EQ(text(3, 68, 13), "$    250.75  ") << dump();
  EXPECT_EQ(program->working.total_charges, 250.75);
  EXPECT_EQ(text(4, 1, 44), blanks(44)) << dump();
  EXPECT_EQ(text(24, 19, 10), "ACCOUNT #:") << dump();
  expect_cursor(24, 30);
}

const std::string too_large = "FIGURE TOO LARGE - PRESS ANY KEY";
const std::string out_of_range = "DATA OUT OF RANGE - PRESS ANY KEY";

// The checks apply to the amount rounded to the cent.
const ChargesCase refused_charges[] = {
    {"empty", "", out_of_range, ""},
    {"zero", "0", out_of_range, ""},
    {"rounds_to_zero", "0.004", out_of_range, ""},
    {"rounds_to_minus_zero", "-0.004", out_of_range, ""},
    {"tiny", "1E-40", out_of_range, ""},
    {"rounds_to_a_million", "999999.995", too_large, ""},
    {"rounds_below_the_range", "-999999.995", too_large, ""},
    {"a_million", "1000000", too_large, ""},
    // Beyond single precision: refused, not the floating-point failure.
    {"beyond_single", "1E39", too_large, ""},
    {"beyond_single_negative", "-1E39", too_large, ""},
};

const ChargesCase accepted_charges[] = {
    {"largest_accepted", "999999.99", "", "$999,999.99"},
    {"lowest_accepted", "-999999.99", "", "$%99,999.99"},
    {"half_cent_rounds_up", "0.005", "", "$      0.01"},
    {"third_decimal_rounds", "12.345", "", "$     12.35"},
    {"above_single_precision_cents", "140000.01", "", "$140,000.01"},
    {"negative", "-50", "", "$    -50.00"},
};

std::string charges_name(const ::testing::TestParamInfo<ChargesCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Refused, TotalChargesTest, ::testing::ValuesIn(refused_charges),
                         charges_name);
INSTANTIATE_TEST_SUITE_P(Accepted, TotalChargesTest, ::testing::ValuesIn(accepted_charges),
                         charges_name);
INSTANTIATE_TEST_SUITE_P(Refused, RefusedChargesTest, ::testing::ValuesIn(refused_charges),
                         charges_name);

// A refused amount typed over 58 cells: from column 68 of row 3 it wraps to
// column 45 of row 4. Before the amount is asked again, exactly 13 cells of
// row 3 and 44 of row 4 are blanked; the last echoed character stays.
TEST_F(NewBillingFileTest, RefusedChargesBlankExactlyTheirCells) {
  const std::string typed = std::string(54, '+') + "1E39";
  RunResult result = run_new_file(text_fields() + entry(typed) + "x");
  ASSERT_FALSE(result.floating_point_failure) << dump();
  expect_waiting_in(result, {StepKind::enter_new_billing_file});
  EXPECT_EQ(text(3, 68, 13), "      .      ") << dump();
  EXPECT_EQ(text(4, 1, 46), blanks(44) + "9 ") << dump();
  EXPECT_TRUE(attribute_run(screen, 4, 1, 44, blue)) << dump();
  EXPECT_TRUE(attribute_run(screen, 4, 45, 1, red_box)) << dump();
  expect_cursor(3, 68);
}

// A refused account number printed over 40 cells reaches column 69, over
// "FILE # ". Before it is asked again exactly 33 cells from column 30 are
// blanked; what lies beyond stays until the accepted number prints
// "FILE # " again.
TEST_F(NewBillingFileTest, RefusedAccountNumberBlanksExactlyItsCells) {
  const std::string typed = letters(40);
  RunResult result = run_new_file(text_fields() + entry("100") + entry(typed) + "x");
  expect_waiting_in(result, {StepKind::enter_new_billing_file});
  EXPECT_EQ(text(24, 19, 51), "ACCOUNT #:" + blanks(34) + typed.substr(33)) << dump();
  EXPECT_TRUE(attribute_run(screen, 24, 63, 7, blue)) << dump();
}

TEST_F(NewBillingFileTest, AcceptedAccountNumberPrintsTheFileNumberAgain) {
  const std::string typed = letters(40);
  RunResult accepted =
      run_new_file(text_fields() + entry("100") + entry(typed) + "x" + entry("ACC"));
  expect_waiting_in(accepted, {StepKind::enter_payment_line, 1});
  EXPECT_EQ(row(24), blanks(18) + "ACCOUNT #: ACC" + blanks(30) + typed.substr(33, 2) +
                         "FILE #  1" + blanks(7))
      << dump();
}

TEST_F(NewBillingFileTest, TooLongAccountNumberWaitsThenDrawsLabelAndBoxAgain) {
  const std::string prefix = text_fields() + entry("100") + entry("ABCDEFGHIJKLMNOP");
  RunResult refused = run_new_file(prefix);
  expect_waiting_in(refused, {StepKind::enter_new_billing_file});
  EXPECT_EQ(text(24, 19, 37), "TOO LONG - TRY AGAIN (PRESS ANY KEY) ") << dump();
  EXPECT_TRUE(attribute_run(screen, 24, 19, 36, blue)) << dump();
  EXPECT_EQ(text(24, 65, 9), "FILE #  1") << dump();
}

TEST_F(NewBillingFileTest, AfterTheKeyTheAccountNumberIsAskedAgain) {
  RunResult result =
      run_new_file(text_fields() + entry("100") + entry("ABCDEFGHIJKLMNOP") + "x");
  expect_waiting_in(result, {StepKind::enter_new_billing_file});
  EXPECT_EQ(text(24, 19, 44), "ACCOUNT #:" + blanks(34)) << dump();
  EXPECT_TRUE(attribute_run(screen, 24, 19, 11, blue)) << dump();
  EXPECT_TRUE(attribute_run(screen, 24, 30, 15, red_box)) << dump();
  EXPECT_TRUE(attribute_run(screen, 24, 45, 18, blue)) << dump();
  expect_cursor(24, 30);
}

TEST_F(NewBillingFileTest, AccountNumberOfFifteenIsAccepted) {
  RunResult result =
      run_new_file(text_fields() + entry("100") + entry("ABCDEFGHIJKLMNO"));
  expect_waiting_in(result, {StepKind::enter_payment_line, 1});
  EXPECT_EQ(text(24, 19, 27), "ACCOUNT #: ABCDEFGHIJKLMNO ") << dump();
  EXPECT_TRUE(attribute_run(screen, 24, 30, 15, blue)) << dump();
  EXPECT_EQ(program->working.account_number, "ABCDEFGHIJKLMNO");
}

TEST_F(NewBillingFileTest, NewFileStartsFromABlankWorkingCopy) {
  // What an earlier view or search left in the working copy.
  program->working.date = "OLD DATE";
  program->working.line(5).date = "OLD LINE";
  program->working.line(5).insurance_payment = 77;
  RunResult result = run_new_file("");
  expect_waiting_in(result, {StepKind::enter_new_billing_file});
  EXPECT_EQ(program->working.line(5).date, blanks(10));
  EXPECT_EQ(program->working.line(5).insurance_payment, 0.0f);
  EXPECT_EQ(program->working.date, blanks(10));
}

// A store of 32767 billing files: the entry is refused before it starts.
TEST_F(NewBillingFileTest, FullStoreIsRefusedBeforeTheEntryStarts) {
  make_full_store();
  program->working.patient = "KEPT";

  RunResult refused = run_new_file("");
  expect_waiting_in(refused, {StepKind::enter_new_billing_file});
  EXPECT_EQ(text(24, 20, 26), "STORE FULL - PRESS ANY KEY") << dump();
  EXPECT_TRUE(attribute_run(screen, 24, 20, 26, red_bar)) << dump();
  EXPECT_EQ(row(1).find("DATE"), std::string::npos) << dump();  // no header drawn
  EXPECT_EQ(program->working.patient, "KEPT");                   // the entry never began
}

TEST_F(NewBillingFileTest, AfterTheFullStoreKeyTheMenuWaitsAndNothingIsWritten) {
  make_full_store();
  RunResult back = run_new_file("x");
  expect_waiting_in(back, {StepKind::main_menu_wait});
  EXPECT_EQ(text(24, 55, 23), "NUMBER OF FILES:  32767") << dump();
  EXPECT_EQ(text(24, 20, 26), blanks(26)) << dump();
  EXPECT_EQ(std::filesystem::file_size(folder / "C/PART11.CLM"),
            static_cast<std::uintmax_t>(full_length));
  // Still NUL records only: nothing was written.
  const std::string part6 = file_bytes("C/PART66.CLM");
  EXPECT_EQ(part6.size(), static_cast<std::size_t>(max_billing_files) * 15);
  EXPECT_EQ(part6.find_first_not_of('\0'), std::string::npos);
}

// One place left: the entry starts as usual with number 32767.
TEST_F(NewBillingFileTest, LastFreeNumberStartsTheEntry) {
  set_store_records('C', max_billing_files - 1);
  RunResult started = run_new_file("");
  expect_waiting_in(started, {StepKind::enter_new_billing_file});
  EXPECT_EQ(text(24, 65, 13), "FILE #  32767") << dump();
  EXPECT_EQ(row(1), heading + " ") << dump();
}

// The append fills number 32767; the next new billing file is refused.
TEST_F(NewBillingFileTest, LastFreeNumberIsAppendedThenTheStoreIsFull) {
  set_store_records('C', max_billing_files - 1);
  RunResult full =
      run_new_file(text_fields() + entry("100") + entry("LAST") + entry("") + "N");
  ASSERT_FALSE(full.failed.has_value()) << "error " << full.failed->number << dump();
  expect_waiting_in(full, {StepKind::enter_new_billing_file});
  EXPECT_EQ(text(24, 20, 26), "STORE FULL - PRESS ANY KEY") << dump();
  EXPECT_EQ(text(24, 55, 23), "NUMBER OF FILES:  32767") << dump();
  EXPECT_EQ(std::filesystem::file_size(folder / "C/PART11.CLM"),
            static_cast<std::uintmax_t>(full_length));
  const std::string part6 = file_bytes("C/PART66.CLM");
  ASSERT_EQ(part6.size(), static_cast<std::size_t>(max_billing_files) * 15);
  EXPECT_EQ(part6.substr(part6.size() - 15), "LAST" + blanks(11));
}

}  // namespace
}  // namespace claimpad::testing
