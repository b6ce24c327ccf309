// Typed entries through the scripted console: the line editor, refusals in
// place on the message line, dates, abandoning and whole entries, read back
// from the screen model.
#include "console/line_input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "console/text_screen.h"
#include "core/failure.h"
#include "support/scripted_console.h"

// Counts every allocation, so a test can show that typing allocates nothing.
// The blocks come from malloc through calls the compiler may not inline, so
// that it does not take the replacement pair for a mismatched one.
namespace {
std::size_t allocation_count = 0;
[[gnu::noinline]] void* take_block(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
[[gnu::noinline]] void give_back(void* block) { std::free(block); }
}  // namespace

void* operator new(std::size_t size) {
  ++allocation_count;
  if (void* block = take_block(size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { give_back(block); }
void operator delete(void* block, std::size_t) noexcept { give_back(block); }

namespace claimpad {
namespace {

using testing::ScriptedConsole;
using testing::attribute_run;
using testing::row_text;
using testing::screen_dump;
using testing::text_at;

constexpr unsigned char normal = 0x1F;  // (15, 9)
constexpr unsigned char typed = 0x04;   // (4, 0)

std::string letters(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

class LineInputTest : public ::testing::Test {
 protected:
  LineInputTest() {
    screen.set_color(15, 9);
    screen.clear_window();
    screen.set_color(4, 0);
  }

  void at(int row, int column) { screen.move_cursor(row, column); }
  void type_line(std::string_view keys) {
    console.type(keys);
    console.press(key_enter);
  }
  // Types the keys and Enter, and runs the editor over them.
  void enter_line(std::string_view keys) {
    type_line(keys);
    entry.read_entry_line();
  }
  // Runs the editor until the script is used up: the state while typing.
  void type_and_wait(std::string_view keys) {
    console.type(keys);
    EXPECT_THROW(entry.read_entry_line(), ScriptedConsole::KeysExhausted);
  }
  // The same for a whole number entry, which may be redone on the way.
  void type_number_and_wait(std::string_view keys) {
    console.type(keys);
    EXPECT_THROW(entry.input_number(), ScriptedConsole::KeysExhausted);
  }
  void expect_cursor(int row, int column) {
    EXPECT_EQ(screen.cursor_row(), row) << screen_dump(screen);
    EXPECT_EQ(screen.cursor_column(), column) << screen_dump(screen);
  }

  ScriptedConsole console;
  TextScreen screen{console};
  LineInput entry{screen};
};

// ---- the line editor ----

TEST_F(LineInputTest, EchoesInTheColourCurrentWhenTheEntryStarts) {
  at(5, 10);
  enter_line("Abc 1\xC9");
  EXPECT_EQ(entry.entry_line(), "Abc 1\xC9");
  EXPECT_EQ(text_at(screen, 5, 10, 6), "Abc 1\xC9");
  EXPECT_TRUE(attribute_run(screen, 5, 10, 6, typed));
  EXPECT_TRUE(attribute_run(screen, 5, 16, 65, normal)) << "Enter is not echoed";
  expect_cursor(5, 16);  // the editor alone does not end the row
}

TEST_F(LineInputTest, CursorShowsWhileTypingThenFollowsTheFlagAgain) {
  for (int flag : {0, 1}) {
    SCOPED_TRACE(flag);
    screen.show_cursor(flag);
    at(5, 10);
    type_and_wait("AB");
    EXPECT_TRUE(screen.cursor_shown());
    expect_cursor(5, 12);

    enter_line("CD");
    EXPECT_EQ(screen.cursor_shown(), flag != 0);
    EXPECT_EQ(screen.cursor_visible(), flag != 0);
  }
}

TEST_F(LineInputTest, BackspaceErasesWithABlankInTheCurrentColour) {
  at(5, 10);
  enter_line("ABC\b\bD");
  EXPECT_EQ(entry.entry_line(), "AD");
  EXPECT_EQ(text_at(screen, 5, 10, 4), "AD  ");
  EXPECT_TRUE(attribute_run(screen, 5, 10, 3, typed));
  EXPECT_TRUE(attribute_run(screen, 5, 13, 68, normal)) << screen_dump(screen);
  expect_cursor(5, 12);
}

TEST_F(LineInputTest, BackspaceOnAnEmptyLineChangesNothing) {
  at(5, 9);
  screen.put_char('X');
  type_and_wait("\b\b");
  expect_cursor(5, 10);
  EXPECT_EQ(text_at(screen, 5, 8, 3), " X ");
  EXPECT_TRUE(attribute_run(screen, 5, 8, 1, normal));

  enter_line("A\b\b\bB");
  EXPECT_EQ(entry.entry_line(), "B");
  EXPECT_EQ(text_at(screen, 5, 8, 4), " XB ");
}

TEST_F(LineInputTest, LastColumnMovesOnAtOnceAndBackspaceReturnsToIt) {
  at(5, 79);
  type_and_wait("AB");
  expect_cursor(6, 1);
  EXPECT_EQ(text_at(screen, 5, 79, 2), "AB");

  at(5, 79);
  type_and_wait("AB\b");
  expect_cursor(5, 80);
  EXPECT_EQ(text_at(screen, 5, 79, 2), "A ");
  EXPECT_TRUE(attribute_run(screen, 6, 1, 80, normal)) << "nothing written on the row below";

  at(8, 79);
  enter_line("AB\bC");
  EXPECT_EQ(entry.entry_line(), "AC");
  EXPECT_EQ(text_at(screen, 8, 79, 2), "AC");
  expect_cursor(9, 1);
}

TEST_F(LineInputTest, BackspaceAtTheWindowsLeftColumnGoesToItsRightColumn) {
  screen.set_window(3, 11, 8, 30);
  screen.move_cursor(2, 19);  // screen row 4, column 29
  type_and_wait("AB");
  expect_cursor(5, 11);

  screen.move_cursor(2, 19);
  type_and_wait("AB\b");
  expect_cursor(4, 30);
  EXPECT_EQ(text_at(screen, 4, 29, 2), "A ");
  EXPECT_TRUE(attribute_run(screen, 4, 31, 50, normal)) << "nothing outside the window";
}

TEST_F(LineInputTest, BackspaceInTheWindowsTopLeftCellStaysThere) {
  // A window of two rows of ten: 25 characters scroll the first ten away, and
  // backspacing up to the top-left cell still leaves them in the line.
  screen.set_window(10, 11, 11, 20);
  type_and_wait("ABCDEFGHIJKLMNOPQRSTUVWXY");
  EXPECT_EQ(text_at(screen, 10, 11, 10), "KLMNOPQRST");
  EXPECT_EQ(text_at(screen, 11, 11, 5), "UVWXY");
  expect_cursor(11, 16);

  screen.set_window(10, 11, 11, 20);
  type_and_wait(std::string("ABCDEFGHIJKLMNOPQRSTUVWXY") + std::string(15, '\b'));
  expect_cursor(10, 11);
  EXPECT_EQ(entry.entry_line(), "ABCDEFGHIJ");

  screen.set_window(10, 11, 11, 20);
  enter_line(std::string("ABCDEFGHIJKLMNOPQRSTUVWXY") + std::string(17, '\b'));
  expect_cursor(10, 11);
  EXPECT_EQ(entry.entry_line(), "ABCDEFGH");
  EXPECT_TRUE(attribute_run(screen, 9, 1, 80, normal)) << screen_dump(screen);
  EXPECT_TRUE(attribute_run(screen, 10, 1, 10, normal)) << screen_dump(screen);
}

TEST_F(LineInputTest, BackspaceAfterTheBottomRightCellDoesNotScrollAgain) {
  at(3, 1);
  screen.print_text("MARK");
  at(25, 79);
  type_and_wait("AB");
  expect_cursor(25, 1);
  EXPECT_EQ(text_at(screen, 2, 1, 4), "MARK");
  EXPECT_EQ(text_at(screen, 24, 79, 2), "AB");

  at(25, 1);
  type_and_wait("\b");  // empty line: nothing moves
  expect_cursor(25, 1);

  at(25, 79);
  type_and_wait("AB\b");
  expect_cursor(24, 80);
  EXPECT_EQ(text_at(screen, 1, 1, 4), "MARK") << "one scroll for the B, none for its erasing";
  EXPECT_EQ(text_at(screen, 24, 79, 2), "A ");
}

TEST_F(LineInputTest, HoldsAtMostTwoHundredFiftyFourCharacters) {
  at(1, 1);
  type_and_wait(letters(254) + "XYZ");
  EXPECT_EQ(entry.entry_line(), letters(254));
  expect_cursor(4, 15);  // 3 full rows and 14 characters
  EXPECT_EQ(text_at(screen, 4, 14, 2), std::string(1, letters(254).back()) + " ");
  EXPECT_TRUE(attribute_run(screen, 4, 15, 66, normal)) << "further keys are not echoed";

  at(1, 1);
  enter_line(letters(254) + "XYZ\bQ");
  EXPECT_EQ(entry.entry_line(), letters(253) + "Q");
  EXPECT_EQ(text_at(screen, 4, 14, 2), "Q ");
  expect_cursor(4, 15);
}

TEST_F(LineInputTest, FullLineIsDeliveredWhole) {
  at(1, 1);
  type_line(letters(300));
  EXPECT_EQ(entry.input_text(), letters(254));
  expect_cursor(5, 1);
  EXPECT_EQ(console.keys_left(), 0u);
}

TEST_F(LineInputTest, ControlKeysAreIgnored) {
  at(5, 10);
  console.type("A");
  for (unsigned char key : {key_esc, static_cast<unsigned char>(9), key_none,
                            static_cast<unsigned char>(1), key_ctrl_c,
                            static_cast<unsigned char>(10), static_cast<unsigned char>(31)}) {
    console.press(key);
  }
  enter_line("B");
  EXPECT_EQ(entry.entry_line(), "AB");
  EXPECT_EQ(text_at(screen, 5, 10, 3), "AB ");
  expect_cursor(5, 12);
}

TEST_F(LineInputTest, CodesFrom32To255AreTyped) {
  at(5, 1);
  enter_line(" ~\x7F\x80\xCD\xFF");
  EXPECT_EQ(entry.entry_line(), " ~\x7F\x80\xCD\xFF");
  EXPECT_EQ(text_at(screen, 5, 1, 6), " ~\x7F\x80\xCD\xFF");
  EXPECT_TRUE(attribute_run(screen, 5, 1, 6, typed));
}

TEST_F(LineInputTest, CtrlCAsAKeyIsIgnored) {
  console.press(key_ctrl_c);
  type_line("7");
  EXPECT_EQ(entry.input_number(), 7);
}

TEST_F(LineInputTest, TypingAllocatesNothing) {
  std::string keys = letters(300) + std::string(40, '\b') + "\x1B" + letters(60);
  at(3, 1);
  type_line(keys);
  type_line("1X");
  type_line("12.5");
  const std::size_t before = allocation_count;
  entry.read_entry_line();
  const double value = entry.input_number();
  const std::size_t allocations = allocation_count - before;
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(value, 12.5);
}

// ---- break handling ----

TEST_F(LineInputTest, CtrlCWaitingDuringTheEchoEndsTheProgram) {
  at(5, 1);
  console.type("AB");
  console.press(key_ctrl_c);
  type_line("C");
  EXPECT_THROW(entry.input_text(), ProgramEnd);
  EXPECT_EQ(text_at(screen, 5, 1, 3), "A  ") << "the B is not written";
  EXPECT_EQ(console.keys_left(), 2u) << "the Ctrl-C is taken";
}

TEST_F(LineInputTest, WithBreakCheckOffCtrlCIsJustAnIgnoredKey) {
  screen.set_break_check(0);
  at(5, 1);
  console.type("AB");
  console.press(key_ctrl_c);
  type_line("C");
  EXPECT_EQ(entry.input_text(), "ABC");
}

TEST_F(LineInputTest, BreakReportEndsTheProgramAtTheNextKeyRead) {
  at(5, 1);
  type_line("AB");
  console.report_break();
  EXPECT_THROW(entry.input_text(), ProgramEnd);
  EXPECT_EQ(text_at(screen, 5, 1, 2), "  ");

  screen.set_break_check(0);
  at(6, 1);
  EXPECT_EQ(entry.input_text(), "AB");
}

// ---- refusals in place ----

constexpr unsigned char bar = 0x4F;  // (15, 12)

std::string message_line(std::string_view message) {
  return std::string(message) + std::string(79 - message.size(), ' ');
}

TEST_F(LineInputTest, RefusedLineIsBlankedAndTypedAgainAtItsPlace) {
  at(7, 30);
  type_number_and_wait("1X\r");
  EXPECT_EQ(text_at(screen, 7, 30, 3), "   ") << screen_dump(screen);
  EXPECT_TRUE(attribute_run(screen, 7, 30, 2, typed)) << "blanked in the colour it was typed in";
  EXPECT_TRUE(attribute_run(screen, 7, 32, 49, normal));
  for (int row = 8; row <= 24; ++row) EXPECT_EQ(row_text(screen, row), std::string(80, ' ')) << row;
  EXPECT_EQ(text_at(screen, 25, 1, 79), message_line(redo_message));
  EXPECT_TRUE(attribute_run(screen, 25, 1, 79, bar));
  EXPECT_TRUE(attribute_run(screen, 25, 80, 1, normal)) << "never the last column";
  expect_cursor(7, 30);
  EXPECT_TRUE(screen.cursor_shown());
  EXPECT_EQ(screen.attribute(), typed) << "the field is typed in its own colour again";
}

TEST_F(LineInputTest, RedoneEntryDeliversTheNewLineAndClearsTheMessage) {
  at(7, 30);
  type_line("1X");
  type_line("42");
  EXPECT_EQ(entry.input_number(), 42);
  EXPECT_EQ(text_at(screen, 7, 30, 3), "42 ");
  EXPECT_EQ(row_text(screen, 25), std::string(80, ' '));
  EXPECT_TRUE(attribute_run(screen, 25, 1, 80, normal));
  expect_cursor(8, 1);
  EXPECT_FALSE(screen.cursor_shown());
  EXPECT_EQ(screen.attribute(), typed);
}

// The field's row is blanked in the colour it was typed in; the row below,
// which the echo ran onto, is no part of the field and gets its own colour
// back (here, that of the cleared screen), so no other row changes.
TEST_F(LineInputTest, RefusedWrappedLineIsBlankedOnBothRows) {
  at(7, 71);
  type_line("1X" + std::string(18, '9'));  // columns 71-80 and 1-10 of row 8
  type_line("5");
  EXPECT_EQ(entry.input_number(), 5);
  EXPECT_EQ(text_at(screen, 7, 71, 10), "5         ") << screen_dump(screen);
  EXPECT_TRUE(attribute_run(screen, 7, 71, 10, typed));
  EXPECT_EQ(text_at(screen, 8, 1, 10), std::string(10, ' '));
  EXPECT_TRUE(attribute_run(screen, 8, 1, 80, normal)) << screen_dump(screen);
  expect_cursor(8, 1);
}

// The same for an echo that is taken and then erased by its screen, and for
// a row below in a colour of its own.
TEST_F(LineInputTest, ErasingAWrappedEchoGivesTheRowBelowItsColoursBack) {
  screen.set_color(0, 4);
  at(8, 1);
  screen.print_text(std::string(6, ' '));
  screen.set_color(4, 0);
  at(7, 75);
  type_line("123456789012");  // columns 75-80 and 1-6 of row 8
  EXPECT_EQ(entry.input_number(), 123456789012.0);
  entry.erase_echo();
  EXPECT_EQ(text_at(screen, 7, 75, 6), std::string(6, ' ')) << screen_dump(screen);
  EXPECT_TRUE(attribute_run(screen, 7, 75, 6, typed));
  EXPECT_EQ(text_at(screen, 8, 1, 6), std::string(6, ' '));
  EXPECT_TRUE(attribute_run(screen, 8, 1, 6, attribute_of(0, 4))) << screen_dump(screen);
  EXPECT_TRUE(attribute_run(screen, 8, 7, 74, normal));
}

TEST_F(LineInputTest, RefusalOnRow24ScrollsNothing) {
  at(4, 1);
  screen.print_text("MARK");
  at(24, 1);
  type_line("1X");
  type_line("5");
  EXPECT_EQ(entry.input_number(), 5);
  EXPECT_EQ(text_at(screen, 4, 1, 4), "MARK") << screen_dump(screen);
  EXPECT_EQ(text_at(screen, 24, 1, 3), "5  ");
  EXPECT_EQ(row_text(screen, 25), std::string(80, ' '));
  expect_cursor(25, 1);
}

// An entry near the end of row 24 runs onto the message line: its echo
// goes before the reason is shown, so the reason stands whole, and before
// the line is cleared after another answer to the question, so nothing of
// the echo's colour stays there.
TEST_F(LineInputTest, AnEchoOnTheMessageLineLeavesTheReasonWhole) {
  at(24, 70);
  type_number_and_wait("1X" + std::string(18, '9') + "\r");  // row 24 to row 25, column 9
  EXPECT_EQ(text_at(screen, 25, 1, 79), message_line(redo_message)) << screen_dump(screen);
  EXPECT_TRUE(attribute_run(screen, 25, 1, 79, bar)) << screen_dump(screen);
  EXPECT_EQ(text_at(screen, 24, 70, 11), std::string(11, ' '));
  expect_cursor(24, 70);

  const EntryRules rules{false, "QUIT? (Y/N)"};
  at(24, 70);
  console.type(std::string(20, 'A'));
  console.press(key_esc);
  console.type("n");
  EXPECT_THROW(entry.input_text(rules), ScriptedConsole::KeysExhausted);
  EXPECT_EQ(row_text(screen, 25), std::string(80, ' ')) << screen_dump(screen);
  EXPECT_TRUE(attribute_run(screen, 25, 1, 79, normal)) << screen_dump(screen);
  EXPECT_TRUE(attribute_run(screen, 24, 70, 11, typed));
  expect_cursor(24, 70);
}

TEST_F(LineInputTest, RefusalAfterBackspacesBlanksWhatTheEchoCovered) {
  at(5, 10);
  type_number_and_wait("12345\b\b\bX\r");
  EXPECT_EQ(text_at(screen, 5, 10, 6), std::string(6, ' ')) << screen_dump(screen);
  EXPECT_TRUE(attribute_run(screen, 5, 10, 5, typed));
  expect_cursor(5, 10);
}

// The message line is the window's bottom row, from its left column to one
// short of its right one.
TEST_F(LineInputTest, MessageLineIsTheBottomRowOfTheWindow) {
  at(12, 1);
  screen.print_text(std::string(80, '.'));
  screen.set_window(5, 11, 12, 20);
  screen.move_cursor(2, 5);  // screen row 6, column 15
  type_number_and_wait("A\r");
  EXPECT_EQ(text_at(screen, 12, 11, 9), "?REDO FRO") << screen_dump(screen);
  EXPECT_TRUE(attribute_run(screen, 12, 11, 9, bar));
  EXPECT_EQ(text_at(screen, 12, 20, 1), ".") << "nothing in the window's last column";
  EXPECT_EQ(text_at(screen, 12, 1, 10), std::string(10, '.')) << "nothing outside the window";
  EXPECT_EQ(text_at(screen, 6, 15, 1), " ");
  EXPECT_EQ(screen.cursor_row(), 6);
  EXPECT_EQ(screen.cursor_column(), 15);
}

TEST_F(LineInputTest, RefusalsAreUnlimitedAndLeaveNoTrace) {
  at(3, 1);
  for (std::string_view line : {"X", "1,5", "2E308", "&H1G", "12E", "\"AB\"X"}) type_line(line);
  type_line("7");
  EXPECT_EQ(entry.input_number(), 7);
  EXPECT_EQ(text_at(screen, 3, 1, 6), "7     ") << screen_dump(screen);
  for (int row = 4; row <= 25; ++row) EXPECT_EQ(row_text(screen, row), std::string(80, ' ')) << row;
  expect_cursor(4, 1);

  // The next entry starts afresh and no message follows it.
  type_line("8");
  EXPECT_EQ(entry.input_number(), 8);
  expect_cursor(5, 1);
  type_line("\"AB\" , X");
  type_line("AB");
  EXPECT_EQ(entry.input_text(), "AB");
  EXPECT_EQ(entry.entry_line(), "AB");
  EXPECT_EQ(row_text(screen, 25), std::string(80, ' '));
}

TEST_F(LineInputTest, CtrlCWaitingDuringTheRefusalEndsTheProgram) {
  at(7, 1);
  type_line("X");
  console.press(key_ctrl_c);
  type_line("5");
  EXPECT_THROW(entry.input_number(), ProgramEnd);
  EXPECT_EQ(row_text(screen, 25), std::string(80, ' '));
  EXPECT_EQ(console.keys_left(), 2u);
}

// ---- dates ----

TEST_F(LineInputTest, DateFieldTakesOnlyRealDatesOrNothing) {
  struct Case {
    std::string_view typed;
    bool taken;
  };
  // The whole table of dates is typed through the screens (typed_fields_test);
  // here the entry's own part: empty and blank lines, quotes, a comma.
  const Case cases[] = {
      {"3/5/93", true},    {"", true},        {"   ", true},      {"\"3/5/93\"", true},
      {" 3/5/93 ", true},  {"02/30/25", false}, {"JAN 5 25", false}, {",", false},
      {"\"\"", true},       {"\" \"", false},  // a quoted blank is no empty date
  };
  EntryRules date;
  date.date = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "[" << c.typed << "]");
    at(3, 1);
    type_line(c.typed);
    type_line("1/2/03");
    const std::optional<std::string> text = entry.input_text(date);
    ASSERT_TRUE(text.has_value());
    if (c.taken) {
      EXPECT_EQ(console.keys_left(), 7u);
      entry.read_entry_line();
    } else {
      EXPECT_EQ(*text, "1/2/03");
      EXPECT_EQ(console.keys_left(), 0u);
    }
    EXPECT_EQ(row_text(screen, 25), std::string(80, ' ')) << "cleared once a date is taken";
  }
  // The refusal itself, before the date is typed again.
  at(3, 1);
  console.type("02/30/25\r");
  EXPECT_THROW(entry.input_text(date), ScriptedConsole::KeysExhausted);
  EXPECT_EQ(text_at(screen, 25, 1, 79), message_line(not_a_date_message));
  EXPECT_TRUE(attribute_run(screen, 25, 1, 79, bar));
  EXPECT_EQ(text_at(screen, 3, 1, 8), std::string(8, ' '));
  expect_cursor(3, 1);
}

TEST_F(LineInputTest, DateIsKeptAsTyped) {
  EntryRules date;
  date.date = true;
  at(3, 1);
  type_line("  3.5.93  ");
  EXPECT_EQ(entry.input_text(date), std::optional<std::string>("3.5.93"));
}

// ---- abandoning ----

TEST_F(LineInputTest, EscAsksTheQuestionAndYesAbandons) {
  const EntryRules rules{false, "QUIT? (Y/N)"};
  for (unsigned char yes : {'y', 'Y'}) {
    SCOPED_TRACE(yes);
    at(5, 10);
    console.type("AB");
    console.press(key_esc);
    EXPECT_THROW(entry.input_text(rules), ScriptedConsole::KeysExhausted);
    EXPECT_EQ(text_at(screen, 25, 1, 79), message_line("QUIT? (Y/N)"));
    EXPECT_TRUE(attribute_run(screen, 25, 1, 79, bar));
    EXPECT_EQ(text_at(screen, 5, 10, 2), "AB") << "the field stands while the question is asked";

    at(5, 10);
    console.type("AB");
    console.press(key_esc);
    console.press(yes);
    EXPECT_EQ(entry.input_text(rules), std::nullopt);
    EXPECT_EQ(console.keys_left(), 0u);

    at(6, 10);
    console.type("12");
    console.press(key_esc);
    console.press(yes);
    EXPECT_EQ(entry.input_number(rules), std::nullopt);
  }
}

TEST_F(LineInputTest, AnyOtherAnswerTypesTheFieldAgainFromItsStart) {
  const EntryRules rules{false, "QUIT? (Y/N)"};
  at(5, 10);
  console.type("1X\r");  // refused first: the question replaces the message
  console.type("ABC");
  console.press(key_esc);
  console.type("n");
  EXPECT_THROW(entry.input_number(rules), ScriptedConsole::KeysExhausted);
  EXPECT_EQ(text_at(screen, 5, 10, 3), "   ") << screen_dump(screen);
  EXPECT_TRUE(attribute_run(screen, 5, 10, 3, typed));
  EXPECT_EQ(row_text(screen, 25), std::string(80, ' '));
  EXPECT_TRUE(attribute_run(screen, 25, 1, 79, normal));
  expect_cursor(5, 10);

  for (unsigned char other : {key_esc, key_enter, static_cast<unsigned char>('n'),
                              static_cast<unsigned char>('x')}) {
    SCOPED_TRACE(int{other});
    at(5, 10);
    console.type("OLD");
    console.press(key_esc);
    console.press(other);
    type_line("12");
    EXPECT_EQ(entry.input_number(rules), std::optional<double>(12)) << "nothing of OLD is kept";
    EXPECT_EQ(text_at(screen, 5, 10, 3), "12 ");
  }
}

TEST_F(LineInputTest, WithoutAQuestionEscIsIgnored) {
  at(5, 10);
  console.type("A");
  console.press(key_esc);
  type_line("B");
  EXPECT_EQ(entry.input_text(EntryRules{}), std::optional<std::string>("AB"));
  EXPECT_EQ(row_text(screen, 25), std::string(80, ' '));
}

// ---- the echo of an accepted value ----

TEST_F(LineInputTest, EraseEchoBlanksTheCellsInTheTypedColourAndKeepsCursorAndColour) {
  at(7, 36);
  type_line("  1500.32");
  EXPECT_EQ(entry.input_number(), 1500.32);
  screen.set_color(15, 9);
  at(9, 2);
  entry.erase_echo();
  EXPECT_EQ(text_at(screen, 7, 36, 9), std::string(9, ' '));
  EXPECT_TRUE(attribute_run(screen, 7, 36, 9, typed));
  EXPECT_TRUE(attribute_run(screen, 7, 45, 36, normal));
  expect_cursor(9, 2);
  EXPECT_EQ(screen.attribute(), normal);
}

// ---- whole entries ----

// A fresh screen with one entry typed at row 1, followed in the script by a
// fallback line that only a refusal takes.
struct EntryRig {
  EntryRig(std::string_view line, std::string_view fallback)
      : fallback_keys(fallback.size() + 1) {
    console.type(line);
    console.press(key_enter);
    console.type(fallback);
    console.press(key_enter);
  }
  // A refusal took the fallback line at the same place; otherwise the
  // fallback line and its Enter are still waiting. Either way the cursor
  // stands below the entry and the message line is clear.
  void expect_ended(bool refused_expected) const {
    EXPECT_EQ(console.keys_left(), refused_expected ? 0u : fallback_keys) << screen_dump(screen);
    EXPECT_EQ(screen.cursor_row(), 2);
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_EQ(row_text(screen, 25), std::string(80, ' '));
  }

  std::size_t fallback_keys;
  ScriptedConsole console;
  TextScreen screen{console};
  LineInput entry{screen};
};

TEST(EntryTest, TextEntries) {
  struct Case {
    std::string_view line;
    bool refused;
    std::string_view text;
  };
  const Case cases[] = {
      {"", false, ""},
      {"    ", false, ""},
      {"SMITH", false, "SMITH"},
      {"  SMITH  ", false, "SMITH"},
      {"\"  SMITH  \"", false, "  SMITH  "},
      {"SMITH, JOHN", false, "SMITH, JOHN"},
      {"LEE, ANN", false, "LEE, ANN"},
      {"  LEE,ANN , ", false, "LEE,ANN ,"},
      {"\"SMITH, JOHN\"", false, "SMITH, JOHN"},
      {"\"SMITH, JOHN", false, "SMITH, JOHN"},
      {"SMITH,", false, "SMITH,"},
      {"SMITH, ", false, "SMITH,"},
      {",", false, ","},
      {"\"AB\"X", true, "NEXT"},
      {"\"AB\"   ", false, "AB"},
      {"\"AB\" , ", true, "NEXT"},
      {"\"AB\" ,", false, "AB"},
      {"O'NEIL \"JR\"", false, "O'NEIL \"JR\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "[" << c.line << "]");
    EntryRig rig(c.line, "NEXT");
    EXPECT_EQ(rig.entry.input_text(), c.text);
    rig.expect_ended(c.refused);
  }
}

TEST(EntryTest, NumberEntries) {
  struct Case {
    std::string_view line;
    bool refused;
    double value;
  };
  const Case cases[] = {
      {"", false, 0},
      {"   ", false, 0},
      {"12", false, 12},
      {"  -12.50  ", false, -12.5},
      {"1,5", true, 99},
      {"1,000", false, 1000},
      {"1,500.32", false, 1500.32},
      {"-1,000", false, -1000},
      {"999,999.99", false, 999999.99},
      {"12,345,", false, 12345},
      {"1234,567", true, 99},
      {"1,0000", true, 99},
      {",500", true, 99},
      {"1, ", true, 99},
      {"1,", false, 1},
      {",", false, 0},
      {"12 34", false, 0},
      {"1 000", false, 0},
      {"12 X", false, 0},
      {"12X", true, 99},
      {"12E", true, 99},
      {"12 E", false, 0},
      {"2E308", true, 99},
      {"1E39", false, 1e39},
      {"999999.99", false, 999999.99},
      {"\"12\"", false, 12},
      {"\" 12\"", false, 12},
      {"\"1,5\"", true, 99},
      {"\"1,500\"", false, 1500},
      {"\"12\"X", true, 99},
      {"&HFFFF", false, -1},
      {"&H1G", true, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "[" << c.line << "]");
    EntryRig rig(c.line, "99");
    EXPECT_EQ(rig.entry.input_number(), c.value);
    rig.expect_ended(c.refused);
  }
}

}  // namespace
}  // namespace claimpad
