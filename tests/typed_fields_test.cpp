// What is typed into the screens' fields, seen through the real start-up and
// main menu: commas in names and amounts, dates that must be real, letters
// the code page lacks, refusals shown in place on the message line (row 25)
// on every screen, and a new billing file abandoned with Esc.

#include <filesystem>
#include <string>
#include <vector>

#include "claimpad/steps.h"
#include "store/billing_store.h"
#include "support/flow_fixture.h"

namespace claimpad::testing {
namespace {

// An attribute byte holds the foreground in its low digit and the background in the next three
// bits, with blink on top. The second number of a pair therefore counts modulo 8: 9 appears as 1
// in 0x1F, and 12 as 4 in 0x4F.
constexpr unsigned char blue = 0x1F;     // (15, 9)
constexpr unsigned char red_box = 0x04;  // (4, 0), the new file's boxes
constexpr unsigned char red_bar = 0x4F;  // (15, 12)

// Paths are relative to the fixture's folder, where drive C is the subfolder C. store_bytes
// returns its entries in this order.
const char* const part_files[] = {"C/PART11.CLM", "C/PART22.CLM", "C/PART33.CLM",
                                  "C/PART44.CLM", "C/PART55.CLM", "C/PART66.CLM"};

// The count must not be negative: the cast would turn it into a huge length.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
// Enter arrives as a carriage return, so entry("") is Enter alone, an empty answer.
std::string entry(const std::string& text) { return text + "\r"; }
// 79 cells, not 80: expect_message wants column 80 blank and outside the bar.
std::string message_line(const std::string& message) {
  return padded(message, 79);
}

const std::string redo = "?REDO FROM START";
const std::string not_a_date = "NOT A DATE - TRY AGAIN";
const std::string abandon_question = "ABANDON THIS NEW FILE? (Y/N)";

// The keys of each field of a new billing file, in order, with valid values.
const std::string date_keys = entry("03/05/93");
// Each string extends the one before it, so typing it leads to the next field. Strings at
// namespace scope are built from top to bottom, so a definition moved above the one it uses would
// read a string not yet constructed. The same holds for abandon_cases further down.
const std::string patient_keys = date_keys + entry("SMITH");
const std::string reason_keys = patient_keys + entry("CHECKUP");
const std::string provider_keys = reason_keys + entry("DR JONES");
const std::string charges_keys = provider_keys + entry("1000");
const std::string header_keys = charges_keys + entry("ACC1");

// A run ends when the typed keys are used up, and the tests count on the next run beginning at the
// main menu again, not in the field where the last one stopped. That is why the keys are repeated
// from N or V before each run, and why one fixture can serve a whole table of cases.
class TypedFieldsTest : public FlowTest {
 protected:
  // With the drive chosen here, the keys of a test can begin at the main menu.
  TypedFieldsTest() { choose_drive('C'); }

  RunResult run_new_file(const std::string& keys) {
    console.type("N" + keys);
    return run();
  }

  // The ASSERT lines guard the optionals read after them, but they leave only this helper: the
  // calling test carries on after a failure here.
  void expect_waiting_in(const RunResult& result, StepKind kind) {
    ASSERT_FALSE(result.failed.has_value()) << "error " << result.failed->number << dump();
    ASSERT_TRUE(result.waiting_in.has_value()) << dump();
    EXPECT_EQ(result.waiting_in->kind, kind) << dump();
  }
  void expect_cursor(int r, int c) {
    EXPECT_EQ(screen.cursor_row(), r) << dump();
    EXPECT_EQ(screen.cursor_column(), c) << dump();
  }
  // The message is compared with its padding, so the tail of a longer earlier message would fail,
  // as would a bar that reached column 80.
  void expect_message(const std::string& message) {
    EXPECT_EQ(text(25, 1, 79), message_line(message)) << dump();
    EXPECT_TRUE(attribute_run(screen, 25, 1, 79, red_bar)) << dump();
    EXPECT_EQ(text(25, 80, 1), " ") << dump();
  }
  // The text of all 80 cells is checked, so nothing may be left of a message, and the bar's 79
  // cells must be blue again, not just blank.
  void expect_no_message() {
    EXPECT_EQ(row(25), blanks(80)) << dump();
    EXPECT_TRUE(attribute_run(screen, 25, 1, 79, blue)) << dump();
  }

  // The store is opened here because this runs before the program's own start-up. The number of
  // files already held is passed along with the new one.
  void store_billing_file(BillingFile file) {
    program->store.open("C:");
    program->store.append_billing_file(file, program->store.count_billing_files());
  }
  // A missing part gets a mark of its own, so a part file that is created, even an empty one,
  // differs from one that never existed.
  std::vector<std::string> store_bytes() const {
    std::vector<std::string> bytes;
    for (const char* name : part_files) {
      bytes.push_back(std::filesystem::exists(folder / name) ? file_bytes(name) : "(none)");
    }
    return bytes;
  }
};

// ---- commas ----

// A text keeps every unquoted comma; quotes and the outer blanks work as
// before.
TEST_F(TypedFieldsTest, TextFieldsKeepTheirCommas) {
  struct Case {
    std::string typed;
    std::string stored;
  };
  // Outer blanks and enclosing quotes go, while blanks inside the text stay: "  O,NEIL  " becomes
  // "O,NEIL" but "A , B" is kept whole.
  const Case cases[] = {
      {"LEE, ANN", "LEE, ANN"},   {"SMITH,", "SMITH,"},      {"  O,NEIL  ", "O,NEIL"},
      {"\"LEE, ANN\"", "LEE, ANN"}, {",", ","},              {"A , B", "A , B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    console.type("N" + date_keys + entry(c.typed));
    RunResult result = run();
    expect_waiting_in(result, StepKind::enter_new_billing_file);
    EXPECT_EQ(program->working.patient, c.stored);
    // The patient's cells are columns 11 to 22, so the padded comparison also shows that no quote
    // or blank of the echo is left before the reason at 23.
    EXPECT_EQ(text(3, 11, 12), padded(c.stored, 12)) << dump();
    expect_no_message();
    expect_cursor(3, 23);  // on to the reason
  }
}

TEST_F(TypedFieldsTest, CommasInEveryTextOfABillAreStored) {
  RunResult result =
      run_new_file(date_keys + entry("LEE, ANN") + entry("X-RAY, CHEST") +
                   entry("DR LEE, ANN") + entry("1000") + entry("A,1") + entry("1/2/03") +
                   entry("12,3") + entry("100") + entry("0") + entry(""));
  expect_waiting_in(result, StepKind::main_menu_wait);
  const std::string part1 = file_bytes("C/PART11.CLM");
  // In the first part's record the date takes bytes 0 to 8, the patient 10 bytes from 9, the
  // reason 20 from 19 and the provider 20 from 39. The stored patient is two characters shorter
  // than its 12 cells on the screen.
  EXPECT_EQ(part1.substr(9, 10), padded("LEE, ANN", 10));
  EXPECT_EQ(part1.substr(19, 20), padded("X-RAY, CHEST", 20));
  EXPECT_EQ(part1.substr(39, 20), padded("DR LEE, ANN", 20));
  EXPECT_EQ(file_bytes("C/PART66.CLM").substr(0, 15), padded("A,1", 15));
  EXPECT_EQ(file_bytes("C/PART55.CLM").substr(0, 8), padded("12,3", 8));
}

// Thousands commas in their usual places; anything else is refused in
// place, and the box is asked again with nothing on row 4.
TEST_F(TypedFieldsTest, TotalChargesTakeThousandsCommas) {
  struct Case {
    std::string typed;
    std::string shown;  // empty: refused
  };
  // A comma at the very end is let through, as in "1," and "1,500,", but "1, " with a blank behind
  // it is refused. Elsewhere three digits must follow a comma, and one to three must stand before
  // the first: "1,5" and "1234,567" both fail.
  const Case cases[] = {
      {"1,500.32", "$  1,500.32"}, {"12,345", "$ 12,345.00"}, {"-1,000", "$ -1,000.00"},
      {"999,999.99", "$999,999.99"}, {"1,", "$      1.00"},  {"1,5", ""},
      {"1234,567", ""},            {",500", ""},             {"1,50", ""},
      {"1,500,", "$  1,500.00"},   {"1, ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    console.type("N" + provider_keys + entry(c.typed));
    RunResult result = run();
    expect_waiting_in(result, StepKind::enter_new_billing_file);
    if (!c.shown.empty()) {
      // The dollar sign and ten cells of amount make 11, and the two blanks fill the 13 cells from
      // column 68, so no echo may remain behind the amount.
      EXPECT_EQ(text(3, 68, 13), c.shown + "  ") << dump();
      EXPECT_TRUE(attribute_run(screen, 3, 68, 13, blue)) << dump();
      expect_no_message();
      // The account number is typed right behind its label on row 24: column 19 plus the 11
      // characters of "ACCOUNT #: " gives 30.
      expect_cursor(24, 30);
      continue;
    }
    expect_message(redo);
    // The echo's cells blanked in the box's colour, the rest of the box kept.
    std::string box = padded("      .", 13);
    // The box has its point in the seventh cell. "1,5" blanks three cells and leaves the point
    // standing; "1234,567" is eight long, so its echo has overwritten the point and that cell is
    // blank too.
    for (std::size_t i = 0; i < c.typed.size(); ++i) box[i] = ' ';
    EXPECT_EQ(text(3, 68, 13), box) << dump();
    EXPECT_TRUE(attribute_run(screen, 3, 68, 9, red_box)) << dump();
    EXPECT_EQ(row(4), blanks(80)) << "no other row changes" << dump();
    // The label "ACCOUNT #:" would stand in these ten cells if the program had moved on.
    EXPECT_EQ(text(24, 19, 10), blanks(10)) << "still at the total charges" << dump();
    expect_cursor(3, 68);
  }
}

// ---- dates ----

// The dates of the report program's table: the real ones are kept as typed,
// the others refused in place, at the header and at a payment line.
struct DateCase {
  std::string typed;
  bool real;
};
// Both separators must be the same, and the year has two or four digits, so "3/5-93" and "3/5/993"
// fail. "2/29/00" is real because 00 is taken as a leap year, which fits 2000 but not 1900. A lone
// comma is a refused text, not an empty date.
const DateCase dates[] = {
    {"03/05/93", true},  {"3/5/93", true},    {"3-5-93", true},    {"3.5.93", true},
    {"1/1/00", true},    {"1/1/69", true},    {"1/1/70", true},    {"12/31/99", true},
    {"2/29/00", true},   {"1/5/2025", true},  {"13/45/24", false}, {"02/30/25", false},
    {"JAN 5 25", false}, {"2/29/23", false},  {"13/01/25", false}, {"0/10/25", false},
    {"4/31/25", false},  {"1/0/25", false},   {"3/5/993", false},  {"3/5/9", false},
    {"3/5-93", false},   {"3 5 93", false},   {"3/5/93x", false},  {"3//93", false},
    {"+3/5/93", false},  {",", false},
};

TEST_F(TypedFieldsTest, HeaderDateMustBeARealDate) {
  for (const DateCase& c : dates) {
    SCOPED_TRACE(c.typed);
    console.type("N" + entry(c.typed));
    RunResult result = run();
    expect_waiting_in(result, StepKind::enter_new_billing_file);
    if (c.real) {
      // The text is kept in the form typed, with its own separators and no added zeros: "3-5-93"
      // stays "3-5-93".
      EXPECT_EQ(program->working.date, c.typed);
      EXPECT_EQ(text(3, 1, 10), padded(c.typed, 10)) << dump();
      expect_no_message();
      expect_cursor(3, 11);
      continue;
    }
    expect_message(not_a_date);
    EXPECT_EQ(text(3, 1, 8), blanks(8)) << dump();
    EXPECT_TRUE(attribute_run(screen, 3, 1, 8, red_box)) << "the box as it was" << dump();
    EXPECT_EQ(text(4, 1, 12), "EX. 03/05/93") << "the sample stays" << dump();
    expect_cursor(3, 1);
  }
}

// At the header an empty date just moves on to the patient; at a payment line the same empty entry
// ends the file.
TEST_F(TypedFieldsTest, EmptyHeaderDateIsTaken) {
  RunResult result = run_new_file(entry(""));
  expect_waiting_in(result, StepKind::enter_new_billing_file);
  EXPECT_EQ(program->working.date, "");
  expect_cursor(3, 11);
}

TEST_F(TypedFieldsTest, PaymentDateMustBeARealDate) {
  for (const DateCase& c : dates) {
    SCOPED_TRACE(c.typed);
    console.type("N" + header_keys + entry(c.typed));
    RunResult result = run();
    expect_waiting_in(result, StepKind::enter_payment_line);
    if (c.real) {
      EXPECT_EQ(program->working.line(1).date, c.typed);
      expect_no_message();
      expect_cursor(7, 19);
      continue;
    }
    expect_message(not_a_date);
    // Line k of the table stands on row 6 + k. Only its number may be left on row 7, so the
    // refused date is gone, and rows 8 and 9 show that no message was printed over the table.
    EXPECT_EQ(row(7), padded("1.", 80)) << dump();
    EXPECT_EQ(row(8), padded("2.", 80)) << dump();
    EXPECT_EQ(row(9), padded("3.", 80)) << dump();
    EXPECT_EQ(text(24, 19, 15), "ACCOUNT #: ACC1") << "row 24 as it was" << dump();
    expect_cursor(7, 4);
  }
}

TEST_F(TypedFieldsTest, RefusedPaymentDateThenAnEmptyOneEndsTheEntry) {
  RunResult result = run_new_file(header_keys + entry("02/30/25") + entry(""));
  expect_waiting_in(result, StepKind::main_menu_wait);
  EXPECT_EQ(text(24, 55, 19), "NUMBER OF FILES:  1") << dump();
  EXPECT_EQ(file_bytes("C/PART11.CLM").substr(67, 10), blanks(10)) << "line 1 has no date";
}

TEST_F(TypedFieldsTest, PersonalDataDateMustBeARealDate) {
  BillingFile file;
  clear_billing_file(file);
  file.date = "03/05/93";
  // A deleted file is all blanks and zeros; the charge keeps this one from looking like that.
  file.total_charges = 100;
  store_billing_file(file);
  // V, 1 and Enter show file 1, E, P and Enter lead to its personal data, and the last 1 picks the
  // date without an Enter.
  console.type("V1\rEP\r1" + entry("02/30/25"));
  RunResult refused = run();
  expect_waiting_in(refused, StepKind::edit_personal_data);
  expect_message(not_a_date);
  expect_cursor(1, 9);
  // The refused date is typed again first, so that the good one has to be taken by the same field
  // after a refusal, and has to clear the message.
  console.type("V1\rEP\r1" + entry("02/30/25") + entry("2/28/25"));
  RunResult accepted = run();
  expect_waiting_in(accepted, StepKind::personal_data_bar);
  EXPECT_EQ(program->working.date, "2/28/25");
  expect_no_message();
}

// ---- letters the code page lacks ----

TEST_F(TypedFieldsTest, LettersAreHeldAsTheirBaseLetterAndOthersRingTheBell) {
  struct Case {
    std::u32string typed;
    std::string stored;
    int bells;
  };
  const Case cases[] = {
      {U"GARCÍA MARÍA", "GARCIA MARIA", 0},
      {U"ÁÓÚÃŞ", "AOUAS", 0},
      {U"ŁłØøĐđĦħı", "LlOoDdHhi", 0},
      {U"ÉÑüí", "\x90\xA5\x81\xA1", 0},  // code page 437 holds these
      {U"MÜLLER", "M\x9ALLER", 0},
      {U"€5 ÐX", "5 X", 2},
      {U"ŒUVRE", "UVRE", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // The console counts bells over all runs, so each case compares with the count before it.
    const int bells_before = console.bells();
    console.type("N" + patient_keys);
    console.type_unicode(c.typed);
    console.press(key_enter);
    RunResult result = run();
    expect_waiting_in(result, StepKind::enter_new_billing_file);
    EXPECT_EQ(program->working.reason, c.stored);
    // The stored text has one byte for each character, so its size is also its width in cells.
    EXPECT_EQ(text(3, 23, static_cast<int>(c.stored.size())), c.stored) << dump();
    EXPECT_EQ(console.bells() - bells_before, c.bells);
  }
}

TEST_F(TypedFieldsTest, ACharacterNotHeldIsNotEchoed) {
  console.type("N");
  console.type_unicode(U"1€");
  RunResult result = run();
  expect_waiting_in(result, StepKind::enter_new_billing_file);
  EXPECT_EQ(console.bells(), 1);
  EXPECT_EQ(text(3, 1, 3), "1  ") << dump();
  expect_cursor(3, 2);
}

// Not only in a field: at a key read it is no key at all, so nothing acts.
TEST_F(TypedFieldsTest, ACharacterNotHeldIsNoKeyAtAMenu) {
  console.type_unicode(U"€");
  RunResult result = run();
  expect_waiting_in(result, StepKind::main_menu_wait);
  EXPECT_EQ(console.bells(), 1);
  EXPECT_EQ(text(8, 7, 66).find("MEDICAL BILLING TRACKER"), 21u) << "the menu waits on" << dump();
  // The key must have been taken and dropped, not left waiting in the queue.
  EXPECT_EQ(console.keys_left(), 0u);
}

// ---- refusals in place ----

// What once printed the redo message and a second line over the payment
// table: now only the field is blanked, the message stands on row 25, and
// the next line typed is taken at the field.
TEST_F(TypedFieldsTest, RefusedPaymentLeavesThePaymentTableAlone) {
  RunResult refused = run_new_file(header_keys + entry("01/02/93") + entry("7") + entry("1,5"));
  expect_waiting_in(refused, StepKind::enter_payment_line);
  expect_message(redo);
  // 40 cells reach past column 36, where the refused "1,5" was echoed, so this also shows that the
  // echo was blanked.
  EXPECT_EQ(text(7, 1, 40), padded("1. 01/02/93       7", 40)) << dump();
  EXPECT_TRUE(attribute_run(screen, 7, 36, 3, blue));
  for (int k = 2; k <= 9; ++k) EXPECT_EQ(row(6 + k), padded(std::to_string(k) + ".", 80)) << dump();
  EXPECT_EQ(row(24).substr(0, 34), blanks(18) + "ACCOUNT #: ACC1 ") << dump();
  expect_cursor(7, 36);

  RunResult taken = run_new_file(header_keys + entry("01/02/93") + entry("7") + entry("1,5") +
                                 entry("1,500.32"));
  expect_waiting_in(taken, StepKind::enter_payment_line);
  // Typing starts at column 36, but the amount is shown in the ten cells from 31 to 40. The echo
  // of "1,500.32" reached column 43, so the blanks up to 47 show that its tail was cleared.
  EXPECT_EQ(text(7, 31, 17), "  1,500.32       ") << dump();
  expect_no_message();
  expect_cursor(7, 48);
}

TEST_F(TypedFieldsTest, RefusalsOnRow24AndRow1StayInPlace) {
  struct Case {
    const char* name;
    std::string keys;  // from the main menu, the refused line last
    int row, column;   // where the field is typed again
    StepKind waiting;
  };
  BillingFile file;
  clear_billing_file(file);
  file.total_charges = 100;
  store_billing_file(file);
  // Text behind a closing quote makes an entry invalid, which is how the fields that take text are
  // made to refuse; those that take a number get a letter.
  const Case cases[] = {
      {"account number", "N" + charges_keys + entry("\"A\"X"), 24, 30,
       StepKind::enter_new_billing_file},
      {"file number to view", "V" + entry("X"), 1, 13, StepKind::view_billing_file},
      {"edit prompt", "V1\rE" + entry("\"P\"X"), 24, 42, StepKind::edit_prompt},
      {"search list", "S" + entry("1X"), 24, 68, StepKind::show_search_list},
      {"personal data charges", "V1\rEP\r5" + entry("X"), 3, 12,
       StepKind::edit_personal_data},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console.type(c.keys);
    RunResult result = run();
    expect_waiting_in(result, c.waiting);
    expect_message(redo);
    expect_cursor(c.row, c.column);
    EXPECT_EQ(text(c.row, c.column, 4), blanks(4)) << dump();
    if (c.row == 24) {
      // A line feed at the bottom of the screen would scroll everything up; text still on row 1 is
      // the sign that this did not happen.
      EXPECT_NE(row(1), blanks(80)) << "nothing scrolled" << dump();
    } else if (c.row == 1) {
      EXPECT_EQ(row(3), blanks(80)) << "no message two rows down" << dump();
    }
  }
}

// ---- abandoning a new billing file ----

struct AbandonCase {
  const char* name;
  std::string before;  // the keys of the fields before it
  int row, column;     // where the field is typed
};

const AbandonCase abandon_cases[] = {
    {"date", "", 3, 1},
    {"patient", date_keys, 3, 11},
    {"reason", patient_keys, 3, 23},
    {"provider", reason_keys, 3, 46},
    {"total charges", provider_keys, 3, 68},
    {"account number", charges_keys, 24, 30},
    {"line 1 date", header_keys, 7, 4},
    {"line 1 check number", header_keys + entry("1/2/03"), 7, 19},
    {"line 1 insurance", header_keys + entry("1/2/03") + entry("7"), 7, 36},
    {"line 1 own payment", header_keys + entry("1/2/03") + entry("7") + entry("10"), 7, 48},
    {"line 2 date", header_keys + entry("1/2/03") + entry("7") + entry("10") + entry("5"), 8, 4},
};

TEST_F(TypedFieldsTest, EscThenYesAbandonsTheNewFileAndWritesNothing) {
  BillingFile file;
  clear_billing_file(file);
  file.total_charges = 100;
  store_billing_file(file);
  // Taken after one file is stored, so the comparison covers changes to existing records as well
  // as added ones.
  const std::vector<std::string> before = store_bytes();
  for (const AbandonCase& c : abandon_cases) {
    for (const char* yes : {"y", "Y"}) {
      SCOPED_TRACE(std::string(c.name) + " " + yes);
      // The first run stops at the question, to look at the message and at the field; the second
      // repeats the same keys and answers it.
      console.type("N" + c.before + "12");
      console.press(key_esc);
      RunResult asked = run();
      ASSERT_TRUE(asked.waiting_in.has_value()) << dump();
      expect_message(abandon_question);
      EXPECT_EQ(text(c.row, c.column, 2), "12") << "the field stands" << dump();

      console.type("N" + c.before + "12");
      console.press(key_esc);
      console.type(yes);
      RunResult back = run();
      expect_waiting_in(back, StepKind::main_menu_wait);
      EXPECT_EQ(text(24, 55, 19), "NUMBER OF FILES:  1") << dump();
      EXPECT_EQ(store_bytes(), before);
    }
  }
}

TEST_F(TypedFieldsTest, AnyOtherAnswerAsksTheSameFieldAgain) {
  for (const AbandonCase& c : abandon_cases) {
    SCOPED_TRACE(c.name);
    console.type("N" + c.before);
    // This run stops at the untouched field and gives the picture to compare with. Its rows must
    // be copied before the next run draws on the same screen. Row 25 is left out, since
    // expect_no_message checks it.
    RunResult at_field = run();
    ASSERT_TRUE(at_field.waiting_in.has_value());
    std::vector<ScreenRow> shown;
    for (int r = 1; r <= 24; ++r) shown.push_back(screen.row_cells(r));

    console.type("N" + c.before + "12");
    console.press(key_esc);
    console.type("n");
    RunResult again = run();
    expect_waiting_in(again, at_field.waiting_in->kind);
    for (int r = 1; r <= 24; ++r) {
      EXPECT_TRUE(screen.row_cells(r) == shown[static_cast<std::size_t>(r - 1)])
          << "row " << r << " as it was" << dump();
    }
    expect_no_message();
    expect_cursor(c.row, c.column);
  }
}

TEST_F(TypedFieldsTest, AfterAnotherAnswerTheFileIsFinishedWithoutWhatWasTyped) {
  console.type("N" + patient_keys + "TYPO");
  console.press(key_esc);
  console.type("x");
  console.type(entry("CHECKUP") + entry("DR JONES") + entry("1000") + entry("ACC1"));
  console.type(entry("1/2/03") + entry("7") + "99");
  console.press(key_esc);
  console.press(key_enter);
  console.type(entry("10") + entry("5") + entry(""));
  RunResult result = run();
  expect_waiting_in(result, StepKind::main_menu_wait);
  EXPECT_EQ(text(24, 55, 19), "NUMBER OF FILES:  1") << dump();
  const std::string part1 = file_bytes("C/PART11.CLM");
  // Had "TYPO" stayed in the field, the reason would read "TYPOCHECKUP".
  EXPECT_EQ(part1.substr(19, 20), padded("CHECKUP", 20));
  EXPECT_EQ(part1.substr(67, 10), padded("1/2/03", 10));
  EXPECT_EQ(program->store.count_billing_files(), 1);
}

TEST_F(TypedFieldsTest, EscIsIgnoredWhenALineOfAStoredFileIsTypedAgain) {
  BillingFile file;
  clear_billing_file(file);
  file.total_charges = 100;
  store_billing_file(file);
  console.type("V1\rE1\r1/2/03");
  console.press(key_esc);
  console.type("\r");
  RunResult result = run();
  expect_waiting_in(result, StepKind::enter_payment_line);
  expect_no_message();
  EXPECT_EQ(program->working.line(1).date, "1/2/03");
  expect_cursor(7, 19);
}

// ---- a whole first bill ----

// The walk-through a new user is given: a bill with a comma in the name and
// in the charges, two payment lines, stored at an empty third date.
TEST_F(TypedFieldsTest, AFirstBillAsANewUserTypesIt) {
  RunResult result = run_new_file(entry("3/5/25") + entry("LEE, ANN") + entry("CHECKUP") +
                                  entry("DR LEE") + entry("1,500.32") + entry("ACC-77") +
                                  entry("4/2/25") + entry("4471") + entry("1200") + entry("0") +
                                  entry("4/20/25") + entry("") + entry("0") + entry("100"));
  expect_waiting_in(result, StepKind::enter_payment_line);
  // Payments at columns 31 and 43, balances at 57, ten cells each.
  EXPECT_EQ(row(7).substr(0, 66),
            "1. 4/2/25         4471          1,200.00        0.00        300.32") << dump();
  EXPECT_EQ(row(8).substr(0, 66),
            "2. 4/20/25                          0.00      100.00        200.32") << dump();
  // The same bill from the start, now with the empty third date. The count of 1 also shows that
  // the unfinished first run stored nothing.
  console.type("N" + entry("3/5/25") + entry("LEE, ANN") + entry("CHECKUP") + entry("DR LEE") +
               entry("1,500.32") + entry("ACC-77") + entry("4/2/25") + entry("4471") +
               entry("1200") + entry("0") + entry("4/20/25") + entry("") + entry("0") +
               entry("100") + entry(""));
  RunResult stored = run();
  expect_waiting_in(stored, StepKind::main_menu_wait);
  EXPECT_EQ(text(24, 55, 19), "NUMBER OF FILES:  1") << dump();
  // Nine bytes of date and ten of patient, each padded with blanks.
  EXPECT_EQ(file_bytes("C/PART11.CLM").substr(0, 19), "3/5/25   LEE, ANN  ");
}

}  // namespace
}  // namespace claimpad::testing
