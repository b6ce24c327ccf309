// The personal-data editor: the list, each value typed again where it is
// listed, the refusals of texts that would not fit and of amounts out of
// range, and the bar that leads back to the display.

#include <string>

#include "claimpad/steps.h"
#include "store/billing_store.h"
#include "store/record_file.h"
#include "support/flow_fixture.h"

namespace claimpad::testing {
namespace {

constexpr unsigned char normal = 0x1F;
constexpr unsigned char bar = 0x4F;

class PersonalDataTest : public FlowTest {
 protected:
  // One billing file on drive C, written the way the program appends it,
  // and the keys that open its personal data from the main menu.
  void SetUp() override {
    BillingFile file;
    clear_billing_file(file);
    file.date = "03/05/93";
    file.patient = "SMITH";
    file.reason = "CHECKUP";
    file.provider = "DR JONES";
    file.total_charges = 1234.5;
    file.account_number = "ACC-77";
    file.line(1).insurance_payment = 200;
    program->store.open("C:");
    program->store.append_billing_file(file, 0);
    choose_drive('C');
  }

  // From the start of the program to the list, then the keys. A step that
  // waits inside cannot be resumed, so every stage is run from the start.
  RunResult run_keys(const std::string& keys) {
    console.type("V1\rep\r" + keys);
    return run();
  }

  // Runs a step that waits for its first key after drawing; running it
  // again from its start is what the loop would do.
  void expect_waiting(StepKind kind, Step from) {
    RunResult result = run(from);
    ASSERT_TRUE(waiting_in(result, kind)) << dump();
  }
  void expect_keys_wait_in(const std::string& keys, StepKind kind) {
    RunResult result = run_keys(keys);
    ASSERT_TRUE(waiting_in(result, kind)) << dump();
  }
};

TEST_F(PersonalDataTest, ListsTheSixValuesAndAsksWhichToChange) {
  expect_keys_wait_in("", StepKind::edit_personal_data);
  EXPECT_EQ(row(1), padded(padded("1-DATE: 03/05/93 ", 39) + "2-PATIENT: SMITH     ", 80));
  EXPECT_EQ(row(2), padded(padded("3-REASON: " + padded("CHECKUP", 20), 39) + "4-PROVIDER: " +
                               padded("DR JONES", 20),
                           80));
  EXPECT_EQ(row(3), padded(padded("5-CHARGES:$  1,234.50", 39) + "6-ACCOUNT #: ACC-77", 80));
  EXPECT_EQ(row(24), padded("                             WHICH # DO YOU WANT TO CHANGE?", 80));
  EXPECT_TRUE(attribute_run(screen, 24, 1, 79, bar));
  EXPECT_TRUE(attribute_run(screen, 1, 1, 80, normal));
}

// Each text value: where it is listed, where it is typed and its limit.
struct TextCase {
  char key;
  int label_row, label_column;
  const char* label;
  int entry_column;
  std::size_t limit;
  std::string BillingFile::*value;
  const char* part_file;
  std::size_t offset, width;  // where the value lies in the part file
  bool date = false;          // only real dates are taken
};

// A value of exactly the limit, one beyond it, and a short one.
std::string fitting_value(const TextCase& c) {
  return c.date ? "12/31/93" : std::string(c.limit - 1, 'Q') + "Z";
}
std::string too_long_value(const TextCase& c) {
  return c.date ? "1/31/1999" : std::string(c.limit + 1, 'L');
}
std::string short_value(const TextCase& c) { return c.date ? "1/2/03" : std::string(1, c.key); }

const TextCase text_cases[] = {
    {'1', 1, 1, "1-DATE:         ", 9, 8, &BillingFile::date, "C/PART11.CLM", 0, 9, true},
    {'2', 1, 40, "2-PATIENT:           ", 51, 10, &BillingFile::patient, "C/PART11.CLM", 9, 10},
    {'3', 2, 1, "3-REASON:                     ", 10, 20, &BillingFile::reason, "C/PART11.CLM",
     19, 20},
    {'4', 2, 40, "4-PROVIDER:                     ", 52, 20, &BillingFile::provider,
     "C/PART11.CLM", 39, 20},
    {'6', 3, 40, "6-ACCOUNT #:                   ", 53, 15, &BillingFile::account_number,
     "C/PART66.CLM", 0, 15},
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << "choice " << c.key; }

class TextValueTest : public PersonalDataTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextValueTest, IsTypedAtItsPlaceAndStoredWhenSaved) {
  const TextCase& c = GetParam();
  const std::string key(1, c.key);
  const std::string value = fitting_value(c);
  expect_keys_wait_in(key, StepKind::edit_personal_data);
  EXPECT_EQ(text(c.label_row, c.label_column, std::string(c.label).size()), c.label) << dump();
  EXPECT_EQ(screen.cursor_row(), c.label_row);
  EXPECT_EQ(screen.cursor_column(), c.entry_column);

  expect_keys_wait_in(key + value + "\r", StepKind::personal_data_bar);
  EXPECT_EQ(program->working.*c.value, value);
  EXPECT_EQ(text(c.label_row, c.entry_column, c.limit), value) << dump();
  EXPECT_EQ(row(24), padded("                              E/EDIT      M/MENU", 80));
  EXPECT_TRUE(attribute_run(screen, 24, 1, 66, bar));

  // Back to the display with the new value, then saved.
  console.type("mm");
  expect_waiting(StepKind::main_menu_wait, {StepKind::personal_data_bar});
  EXPECT_EQ(file_bytes(c.part_file).substr(c.offset, c.width), padded(value, c.width));
}

TEST_P(TextValueTest, ATextTooLongIsRefusedAndAskedAgain) {
  const TextCase& c = GetParam();
  const std::string key(1, c.key);
  const std::string too_long = key + too_long_value(c) + "\r";
  expect_keys_wait_in(too_long, StepKind::edit_personal_data);
  EXPECT_EQ(text(c.label_row, c.label_column, 25), "TOO LONG  - PRESS ANY KEY") << dump();
  EXPECT_TRUE(attribute_run(screen, c.label_row, c.label_column, 25, normal));
  EXPECT_EQ(program->working.*c.value, file_bytes(c.part_file).substr(c.offset, c.width))
      << "the value loaded is kept";

  // A key: the label again over the message, and the value asked again.
  const std::size_t label_length = std::string(c.label).size();
  expect_keys_wait_in(too_long + "x", StepKind::edit_personal_data);
  EXPECT_EQ(text(c.label_row, c.label_column, label_length), c.label) << dump();
  if (label_length < 25) {
    EXPECT_EQ(text(c.label_row, c.label_column + static_cast<int>(label_length),
                   25 - static_cast<int>(label_length)),
              std::string(25 - label_length, ' '))
        << "no part of the message stays\n" << dump();
  }
  EXPECT_EQ(screen.cursor_row(), c.label_row);
  EXPECT_EQ(screen.cursor_column(), c.entry_column);

  expect_keys_wait_in(too_long + "x" + short_value(c) + "\r", StepKind::personal_data_bar);
  EXPECT_EQ(program->working.*c.value, short_value(c));
}

// A text refused far beyond its limit runs past its label, which the
// refusal prints again; nothing of it may stay beside the value typed next.
TEST_P(TextValueTest, ARefusedLongTextLeavesNothingOfItsEcho) {
  const TextCase& c = GetParam();
  const std::string key(1, c.key);
  // Eight beyond the limit still ends in the value's own half of the row.
  const std::string far_too_long =
      c.date ? "\"1/31/1999" + std::string(c.limit - 3, ' ') + "\"" : std::string(c.limit + 8, 'L');
  ASSERT_EQ(far_too_long.size(), c.limit + 8);
  expect_keys_wait_in(key + far_too_long + "\rx" + short_value(c) + "\r",
                      StepKind::personal_data_bar);
  EXPECT_EQ(program->working.*c.value, short_value(c));
  EXPECT_EQ(text(c.label_row, c.entry_column, static_cast<int>(far_too_long.size())),
            padded(short_value(c), far_too_long.size()))
      << dump();
  EXPECT_TRUE(attribute_run(screen, c.label_row, c.entry_column,
                            static_cast<int>(far_too_long.size()), normal));
}

INSTANTIATE_TEST_SUITE_P(Values, TextValueTest, ::testing::ValuesIn(text_cases),
                         [](const auto& info) { return std::string("choice") + info.param.key; });

// The accepted account number is printed again where it was typed, without
// the leading blanks the entry drops; its echo is blanked first, so nothing
// of it shows beside the value.
TEST_F(PersonalDataTest, AnAcceptedAccountNumberReplacesItsEcho) {
  expect_keys_wait_in("6  X1\r", StepKind::personal_data_bar);
  EXPECT_EQ(program->working.account_number, "X1");
  EXPECT_EQ(text(3, 53, 5), "X1   ") << dump();
  EXPECT_TRUE(attribute_run(screen, 3, 53, 5, normal)) << dump();
}

TEST_F(PersonalDataTest, ARefusedTextLeavesTheStoredValueAlone) {
  expect_keys_wait_in("3" + std::string(30, 'R') + "\r", StepKind::edit_personal_data);
  EXPECT_EQ(program->working.reason, padded("CHECKUP", 20));
}

TEST_F(PersonalDataTest, TotalChargesInRangeAreAccepted) {
  struct Case {
    const char* typed;
    double stored;  // rounded to the cent
    const char* shown;
  };
  const Case cases[] = {{"0", 0, "$      0.00"},
                        {"-100", -100, "$   -100.00"},
                        {"999999.99", 999999.99, "$999,999.99"},
                        {"-999999.99", -999999.99, "$%99,999.99"},
                        {"0.005", 0.01, "$      0.01"},
                        {"-0.004", 0, "$      0.00"},
                        {"140000.01", 140000.01, "$140,000.01"},
                        {"", 0, "$      0.00"}};
  expect_keys_wait_in("", StepKind::edit_personal_data);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    console.type("5" + std::string(c.typed) + "\r");
    expect_waiting(StepKind::personal_data_bar, {StepKind::edit_personal_data});
    EXPECT_EQ(program->working.total_charges, c.stored);
    EXPECT_EQ(text(3, 11, 11), std::string(c.shown).substr(0, 11)) << dump();
    console.type("e");
    expect_waiting(StepKind::edit_personal_data, {StepKind::personal_data_bar});
  }
}

class ChargesOutOfRangeTest : public PersonalDataTest,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(ChargesOutOfRangeTest, AreRefusedAndAskedAgain) {
  const std::string refused = "5" + std::string(GetParam()) + "\r";
  RunResult result = run_keys(refused);
  ASSERT_TRUE(waiting_in(result, StepKind::edit_personal_data)) << dump();
  EXPECT_FALSE(result.floating_point_failure);
  EXPECT_EQ(text(24, 30, 35), "FIGURE TOO LARGE-PRESS ANY KEY     ") << dump();
  EXPECT_TRUE(attribute_run(screen, 24, 30, 35, bar));
  EXPECT_EQ(program->working.total_charges, 1234.5);

  // The key press blanks the message area and asks again from the label.
  expect_keys_wait_in(refused + "x", StepKind::edit_personal_data);
  EXPECT_EQ(text(24, 30, 44), std::string(44, ' ')) << dump();
  EXPECT_TRUE(attribute_run(screen, 24, 30, 44, normal));
  EXPECT_TRUE(attribute_run(screen, 24, 74, 6, bar)) << "the rest of the question bar stays";
  EXPECT_EQ(text(3, 1, 32), "5-CHARGES:                      ");
  EXPECT_EQ(screen.cursor_row(), 3);
  EXPECT_EQ(screen.cursor_column(), 12);

  expect_keys_wait_in(refused + "x75\r", StepKind::personal_data_bar);
  EXPECT_FLOAT_EQ(program->working.total_charges, 75);
  EXPECT_EQ(text(3, 11, 11), "$     75.00");
}

// An amount refused with a long echo: what ran past the label goes too.
TEST_F(PersonalDataTest, ARefusedLongChargesLeaveNothingOfTheirEcho) {
  const std::string long_amount = std::string(22, '0') + "5E6";  // columns 12-36
  expect_keys_wait_in("5" + long_amount + "\rx75\r", StepKind::personal_data_bar);
  EXPECT_EQ(text(3, 1, 39), padded("5-CHARGES:$     75.00", 39)) << dump();
}

INSTANTIATE_TEST_SUITE_P(Amounts, ChargesOutOfRangeTest,
                         ::testing::Values("999999.995", "1000000", "-999999.995", "-5E6",
                                           "1E39", "-1E39"));

TEST_F(PersonalDataTest, AKeyThatIsNoChoiceKeepsEveryValue) {
  expect_keys_wait_in("", StepKind::edit_personal_data);
  console.type("7");
  expect_waiting(StepKind::personal_data_bar, {StepKind::edit_personal_data});
  EXPECT_EQ(text(3, 11, 11), "$  1,234.50");
  EXPECT_EQ(program->working.patient, padded("SMITH", 10));

  // At the bar only E and M (or Esc) count.
  console.type("x1\r");
  expect_waiting(StepKind::personal_data_bar, {StepKind::personal_data_bar});
  EXPECT_EQ(text(24, 31, 6), "E/EDIT");
  console.type("E");
  expect_waiting(StepKind::edit_personal_data, {StepKind::personal_data_bar});
  EXPECT_EQ(text(24, 30, 30), "WHICH # DO YOU WANT TO CHANGE?");
}

TEST_F(PersonalDataTest, LeavingShowsTheFileWithTheChangedValues) {
  expect_keys_wait_in("", StepKind::edit_personal_data);
  console.type("2JONES\r");
  expect_waiting(StepKind::personal_data_bar, {StepKind::edit_personal_data});
  console.type("e5100\r");
  expect_waiting(StepKind::personal_data_bar, {StepKind::personal_data_bar});
  console.press(27);
  expect_waiting(StepKind::show_action_bar, {StepKind::personal_data_bar});
  EXPECT_EQ(text(3, 11, 10), "JONES     ") << dump();
  EXPECT_EQ(text(3, 68, 11), "$    100.00");
  EXPECT_EQ(text(7, 57, 10), "   -100.00") << "balances follow the new charges";
  EXPECT_EQ(row(20), std::string(80, ' ')) << "the list was cleared away";
}

TEST_F(PersonalDataTest, ChangesAreDroppedWhenTheDeleteIsAnsweredNo) {
  const std::string before = file_bytes("C/PART11.CLM");
  expect_keys_wait_in("2JONES\rmdn", StepKind::main_menu_wait);
  EXPECT_EQ(file_bytes("C/PART11.CLM"), before);
}

}  // namespace
}  // namespace claimpad::testing
