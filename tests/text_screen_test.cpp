/*
 * Drives a TextScreen on a ScriptedConsole, so that keys and break reports come from the test and
 * not from a real terminal. Each test gets a fresh pair from the fixture, acts on the screen, and
 * reads the result back through its cells, attribute and cursor. Positions given to move_cursor
 * count from the window's top-left corner, while the cursor and the cells read back count from the
 * screen's. A refused argument shows as failure number 20, and a program ended from the keyboard
 * as a ProgramEnd exception.
 */
#include "console/text_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "core/failure.h"
#include "support/failures.h"
#include "support/scripted_console.h"

namespace claimpad {
namespace {

using testing::ScriptedConsole;
using testing::attribute_run;
using testing::failure_of;
using testing::row_text;
using testing::screen_dump;
using testing::text_at;

class TextScreenTest : public ::testing::Test {
 protected:
  // The position counts from the current window's corner, so it is a screen position only while
  // the window is the full screen.
  void at(int row, int column) { screen.move_cursor(row, column); }
  // Takes screen coordinates, whatever the window; a mismatch prints the whole screen.
  void expect_cursor(int row, int column) {
    EXPECT_EQ(screen.cursor_row(), row) << screen_dump(screen);
    EXPECT_EQ(screen.cursor_column(), column) << screen_dump(screen);
  }

  // The console must stay declared before the screen: members are built in this order and
  // destroyed in reverse, and the screen is built on the console.
  ScriptedConsole console;
  TextScreen screen{console};
};

// The other tests build on these defaults: with the full window, for example, window and screen
// coordinates are the same.
TEST_F(TextScreenTest, StartsFullScreenGreyOnBlackWithHiddenCursor) {
  EXPECT_EQ(screen.window().top, 1);
  EXPECT_EQ(screen.window().bottom, 25);
  EXPECT_EQ(screen.window().left, 1);
  EXPECT_EQ(screen.window().right, 80);
  expect_cursor(1, 1);
  EXPECT_EQ(screen.attribute(), 7);
  EXPECT_FALSE(screen.cursor_shown());
  EXPECT_TRUE(screen.break_check());
  EXPECT_FALSE(screen.break_seen());
  for (int row = 1; row <= 25; ++row) EXPECT_TRUE(attribute_run(screen, row, 1, 80, 7));
}

TEST_F(TextScreenTest, ColorPairsGiveTheirAttributes) {
  struct Case {
    int foreground, background;
    unsigned char attribute;
  };
  // The low four bits of the foreground stay in place, its 16 becomes the blink bit 0x80, and only
  // the low three bits of the background count, shifted left by four. So 15 on 9 gives 0x0F + 0x10
  // = 0x1F, and 20 on 1 gives 0x04 + 0x80 + 0x10 = 0x94.
  const Case cases[] = {
      {15, 9, 0x1F}, {0, 4, 0x40}, {4, 0, 0x04}, {15, 12, 0x4F}, {0, 0, 0x00},
      {7, 0, 0x07},  {16, 0, 0x80}, {31, 15, 0xFF}, {20, 1, 0x94},
  };
  for (const Case& c : cases) {
    screen.set_color(c.foreground, c.background);
    EXPECT_EQ(screen.attribute(), c.attribute) << c.foreground << "," << c.background;
  }
}

TEST_F(TextScreenTest, BadColorsFailWith20AndKeepTheAttribute) {
  screen.set_color(15, 9);
  // One step past each range: 31 is the last foreground and 15 the last background that the pairs
  // above accept.
  EXPECT_EQ(failure_of([&] { screen.set_color(32, 0); }), 20);
  EXPECT_EQ(failure_of([&] { screen.set_color(0, 16); }), 20);
  EXPECT_EQ(failure_of([&] { screen.set_color(-1, 0); }), 20);
  EXPECT_EQ(failure_of([&] { screen.set_color(0, 0, 32); }), 20);
  EXPECT_EQ(screen.attribute(), 0x1F);
  // A valid border is applied before the colours are checked.
  EXPECT_EQ(failure_of([&] { screen.set_color(40, 0, 5); }), 20);
  // The refused foreground 40 leaves the colours alone, but the border of the same call has
  // already changed.
  EXPECT_EQ(screen.border(), 5);
  EXPECT_EQ(screen.attribute(), 0x1F);
}

TEST_F(TextScreenTest, WindowRulesAndCursorMoves) {
  // The arguments are top, left, bottom, right: 7 rows and 34 columns. Window position 7,34 is
  // therefore screen position 8+6, 19+33 = 14,52.
  screen.set_window(8, 19, 14, 52);
  expect_cursor(8, 19);
  screen.move_cursor(1, 1);
  expect_cursor(8, 19);
  screen.move_cursor(7, 34);
  expect_cursor(14, 52);
  // A missing row keeps the present one, 14; window column 2 is screen column 20.
  screen.move_cursor(std::nullopt, 2);
  expect_cursor(14, 20);
  EXPECT_EQ(failure_of([&] { screen.move_cursor(8, 1); }), 20);
  EXPECT_EQ(failure_of([&] { screen.move_cursor(1, 35); }), 20);
  EXPECT_EQ(failure_of([&] { screen.move_cursor(0, 1); }), 20);
  expect_cursor(14, 20);

  // Besides staying on the screen, the bottom must lie below the top and the right beyond the
  // left, so a window of a single row or column is refused.
  const int bad_windows[][4] = {{5, 1, 5, 80}, {1, 1, 26, 80}, {0, 1, 25, 80},
                                {1, 10, 25, 10}, {1, 0, 25, 80}, {1, 1, 25, 81}};
  for (const auto& w : bad_windows) {
    EXPECT_EQ(failure_of([&] { screen.set_window(w[0], w[1], w[2], w[3]); }), 20) << w[0];
  }
  EXPECT_EQ(screen.window().top, 8);
  expect_cursor(14, 20);  // a refused window does not home the cursor either
  screen.set_window(1, 1, 25, 80);
  expect_cursor(1, 1);
}

TEST_F(TextScreenTest, ClearWindowPaintsOnlyTheWindow) {
  screen.set_color(15, 9);
  screen.clear_window();
  screen.set_window(9, 18, 15, 51);
  screen.set_color(0, 0);
  screen.clear_window();
  expect_cursor(9, 18);
  EXPECT_TRUE(attribute_run(screen, 9, 18, 34, 0x00));
  EXPECT_TRUE(attribute_run(screen, 15, 18, 34, 0x00));
  // One cell next to each side of the window shows that the clear stopped at all four edges.
  EXPECT_EQ(screen.cell(9, 17).attribute, 0x1F);
  EXPECT_EQ(screen.cell(9, 52).attribute, 0x1F);
  EXPECT_EQ(screen.cell(8, 18).attribute, 0x1F);
  EXPECT_EQ(screen.cell(16, 18).attribute, 0x1F);
}

// Home is the window's own top-left cell, which is 1,1 only for the full screen.
TEST_F(TextScreenTest, ClearWindowHomesTheCursorOfTheCurrentWindow) {
  screen.set_window(9, 18, 15, 51);
  screen.move_cursor(5, 20);
  screen.clear_window();
  expect_cursor(9, 18);
  screen.set_window(1, 1, 25, 80);
  at(20, 70);
  screen.clear_window();
  expect_cursor(1, 1);
}

TEST_F(TextScreenTest, EightyCharactersWrapAndTheLineEndMovesTwoRows) {
  at(6, 1);
  screen.print_text(std::string(80, 'x'));
  // The wrap comes with the 80th character and does not wait for an 81st, so the line end that
  // follows moves down once more and row 7 stays empty.
  expect_cursor(7, 1);
  screen.line_end();
  expect_cursor(8, 1);
  EXPECT_EQ(row_text(screen, 6), std::string(80, 'x'));
}

TEST_F(TextScreenTest, BottomRightCellScrollsAtOnce) {
  at(1, 1);
  screen.print_text("top");
  at(2, 1);
  screen.print_text("second");
  screen.set_color(15, 12);
  at(25, 80);
  screen.put_char('Z');
  // Filling the last cell scrolls at once: "top" is lost, "second" moves from row 2 to row 1, Z
  // from row 25 to row 24, and the new bottom row takes the current colour 0x4F.
  expect_cursor(25, 1);
  EXPECT_EQ(text_at(screen, 1, 1, 6), "second");
  EXPECT_EQ(screen.cell(24, 80).character, 'Z');
  EXPECT_EQ(row_text(screen, 25), std::string(80, ' '));
  EXPECT_TRUE(attribute_run(screen, 25, 1, 80, 0x4F));
}

TEST_F(TextScreenTest, LineEndInASmallWindowScrollsOnlyThatRectangle) {
  at(3, 1);
  screen.print_text("outside left");
  screen.set_window(2, 10, 4, 20);
  screen.print_text("row two");
  screen.line_end();
  screen.print_text("row three");
  screen.line_end();
  screen.print_text("row four");
  screen.line_end();  // bottom row: the rectangle scrolls
  // The window has three rows, so the third line end pushes "row two" out and moves the other two
  // rows up by one, leaving the cursor on the bottom row.
  expect_cursor(4, 10);
  EXPECT_EQ(text_at(screen, 2, 10, 9), "row three");
  EXPECT_EQ(text_at(screen, 3, 10, 8), "row four");
  EXPECT_EQ(text_at(screen, 4, 10, 11), std::string(11, ' '));
  // Only the first nine characters lie left of the window; the rest stood in columns 10 to 12 and
  // were overwritten by "row three".
  EXPECT_EQ(text_at(screen, 3, 1, 9), "outside l");
}

TEST_F(TextScreenTest, RedBarOfBlanksAndTheLineEndAfterIt) {
  screen.set_color(15, 9);
  screen.clear_window();
  screen.set_color(0, 4);
  at(7, 7);
  screen.print_spaces(66);
  screen.line_end();
  expect_cursor(8, 1);
  // 66 blanks from column 7 end in column 72, so columns 6 and 73 keep the old colour. The line
  // end does not scroll here and so paints nothing in row 8.
  EXPECT_TRUE(attribute_run(screen, 7, 7, 66, 0x40));
  EXPECT_EQ(screen.cell(7, 6).attribute, 0x1F);
  EXPECT_EQ(screen.cell(7, 73).attribute, 0x1F);
  EXPECT_TRUE(attribute_run(screen, 8, 1, 80, 0x1F));
}

TEST_F(TextScreenTest, CommaStopsLandOnPrintZones) {
  struct Case {
    int from, to_row_offset, to_column;
  };
  // Zones begin every 8 columns, at 1, 9, 17 and so on up to 73, and a stop goes to the next one
  // even from a zone's first column: 9 leads to 17. From 73 on the next would be 81, off the
  // screen, so the row ends instead.
  const Case cases[] = {{1, 0, 9}, {8, 0, 9}, {9, 0, 17}, {72, 0, 73}, {65, 0, 73},
                        {73, 1, 1}, {80, 1, 1}};
  for (const Case& c : cases) {
    at(10, c.from);
    screen.comma_stop();
    expect_cursor(10 + c.to_row_offset, c.to_column);
  }
  // "FILE # " from column 65 and a comma stop: the number begins in column 73.
  at(24, 65);
  screen.print_text("FILE # ");
  expect_cursor(24, 72);
  screen.comma_stop();
  expect_cursor(24, 73);
}

TEST_F(TextScreenTest, CommaStopCountsFromTheScreenEdgeNotTheWindow) {
  screen.set_window(5, 5, 10, 30);
  screen.print_text("ab");  // cursor at column 7
  screen.comma_stop();
  // Zones counted from the window's left column 5 would have put the cursor in column 13.
  expect_cursor(5, 9);
  screen.move_cursor(1, 20);  // screen column 24: the next zone 25 is left of 30
  screen.comma_stop();
  expect_cursor(5, 25);
  screen.comma_stop();  // zone 33 lies beyond the window: a line end
  expect_cursor(6, 5);
}

TEST_F(TextScreenTest, TabRules) {
  at(3, 3);
  screen.tab_to(7);
  expect_cursor(3, 7);
  EXPECT_EQ(text_at(screen, 3, 3, 4), "    ");
  screen.tab_to(7);  // already there: a new row and 6 blanks
  expect_cursor(4, 7);
  at(5, 30);
  screen.tab_to(18);
  // Column 18 lies behind column 30, so the tab starts a new row and prints 17 blanks there.
  expect_cursor(6, 18);
  EXPECT_EQ(failure_of([&] { screen.tab_to(0); }), 20);
}

// Comma and tab stops reach their column by printing blanks, so they paint
// the cells they pass in the current colour; a stop that only ends the row
// paints nothing.
TEST_F(TextScreenTest, StopsPaintTheCellsTheyPassInTheCurrentColour) {
  screen.set_color(15, 9);
  screen.clear_window();
  screen.set_color(15, 12);
  at(10, 3);
  screen.tab_to(7);
  EXPECT_TRUE(attribute_run(screen, 10, 3, 4, 0x4F)) << screen_dump(screen);
  // The column a stop lands on is not painted, only those before it.
  EXPECT_EQ(screen.cell(10, 7).attribute, 0x1F);
  screen.comma_stop();  // from column 7: blanks in 7 and 8
  expect_cursor(10, 9);
  EXPECT_TRUE(attribute_run(screen, 10, 7, 2, 0x4F));
  EXPECT_EQ(screen.cell(10, 9).attribute, 0x1F);

  at(12, 73);
  screen.comma_stop();  // the row ends: nothing printed
  expect_cursor(13, 1);
  EXPECT_TRUE(attribute_run(screen, 12, 73, 8, 0x1F));
  EXPECT_TRUE(attribute_run(screen, 13, 1, 80, 0x1F));

  at(15, 7);
  screen.tab_to(7);  // a new row, then six painted blanks
  expect_cursor(16, 7);
  // The 74 cells from column 7 to the row's end keep their colour: leaving a row paints nothing in
  // it.
  EXPECT_TRUE(attribute_run(screen, 15, 7, 74, 0x1F));
  EXPECT_TRUE(attribute_run(screen, 16, 1, 6, 0x4F));
  EXPECT_TRUE(attribute_run(screen, 16, 7, 74, 0x1F));
}

TEST_F(TextScreenTest, TabBackInAWindowPrintsItsBlanksFromTheWindowsLeftColumn) {
  screen.set_window(5, 11, 12, 60);
  screen.move_cursor(1, 20);  // screen column 30
  screen.tab_to(5);
  // A new row; 4 blanks from column 11 leave the cursor in column 15.
  expect_cursor(6, 15);
  // A forward tab aims at a screen column: 25 blanks lead from 15 to 40. Counted from the window's
  // left edge, column 40 would have been screen column 50.
  screen.tab_to(40);
  expect_cursor(6, 40);
}

TEST_F(TextScreenTest, WindowScrollCarriesColoursAndPaintsTheNewRowOnly) {
  screen.set_color(15, 9);
  screen.clear_window();
  screen.set_color(0, 4);  // a box to the right of the window
  // The box is drawn before the window is set, while at() still takes screen positions. Its
  // columns 22 to 24 leave column 21 free beside the window's right edge, 20.
  for (int row = 2; row <= 4; ++row) {
    at(row, 22);
    screen.print_text("BOX");
  }
  screen.set_window(2, 10, 4, 20);
  screen.move_cursor(2, 1);
  screen.print_text("RED");  // in (0, 4), on screen row 3
  screen.set_color(15, 12);
  screen.move_cursor(3, 1);
  screen.line_end();  // bottom row of the window: it scrolls
  EXPECT_EQ(text_at(screen, 2, 10, 3), "RED");
  // Scrolled cells keep the colours they were drawn in: RED stays 0x40 and the eight cells after
  // it 0x1F. The current colour 0x4F goes only to the eleven cells of the new bottom row.
  EXPECT_TRUE(attribute_run(screen, 2, 10, 3, 0x40));
  EXPECT_TRUE(attribute_run(screen, 2, 13, 8, 0x1F));
  EXPECT_TRUE(attribute_run(screen, 4, 10, 11, 0x4F)) << "the new bottom row";
  EXPECT_TRUE(attribute_run(screen, 4, 21, 1, 0x1F));
  for (int row = 2; row <= 4; ++row) {
    EXPECT_EQ(text_at(screen, row, 22, 3), "BOX") << row;
    EXPECT_TRUE(attribute_run(screen, row, 22, 3, 0x40)) << row;
  }
  EXPECT_TRUE(attribute_run(screen, 1, 1, 80, 0x1F));
  EXPECT_TRUE(attribute_run(screen, 5, 1, 80, 0x1F));
}

TEST_F(TextScreenTest, BackspaceMovesWithoutErasing) {
  screen.set_window(5, 10, 8, 20);
  screen.put_char('A');
  screen.put_char(8);
  expect_cursor(5, 10);
  EXPECT_EQ(screen.cell(5, 10).character, 'A');
  screen.put_char(8);  // top-left cell: nothing happens
  expect_cursor(5, 10);
  screen.move_cursor(2, 1);
  screen.put_char(8);
  // From the window's left column a backspace goes to the right end of the row above, here from
  // 6,10 to 5,20.
  expect_cursor(5, 20);
  screen.move_cursor(2, 5);
  screen.put_char(8);
  expect_cursor(6, 13);
}

// Each control code takes one cell and moves the cursor one column, unlike put_char, where code 8
// is a backspace.
TEST_F(TextScreenTest, PrintTextWritesControlCodesAsGlyphs) {
  at(1, 1);
  screen.print_text(std::string("a\r\nb\x01", 5));
  EXPECT_EQ(screen.cell(1, 2).character, 13);
  EXPECT_EQ(screen.cell(1, 3).character, 10);
  EXPECT_EQ(screen.cell(1, 5).character, 1);
  expect_cursor(1, 6);
}

TEST_F(TextScreenTest, IntegerTexts) {
  struct Case {
    std::int16_t value;
    const char* text;
  };
  const Case cases[] = {{0, "0"}, {12, "12"}, {-32768, "-32768"}, {32767, "32767"}, {-5, "-5"}};
  for (const Case& c : cases) {
    at(2, 1);
    // Blanks remove the previous number, so "-5" is not followed by digits of "32767". The cursor
    // check below also shows that no blank is printed before or after a number.
    screen.print_spaces(10);
    at(2, 1);
    screen.print_integer(c.value);
    const int length = static_cast<int>(std::string(c.text).size());
    EXPECT_EQ(text_at(screen, 2, 1, length + 1), std::string(c.text) + " ");
    expect_cursor(2, 1 + length);
  }
}

TEST_F(TextScreenTest, ReadKeyGivesCodesWithoutEchoAndKeepsTheCursorHidden) {
  console.type("aZ");
  console.press(13);
  console.press(27);
  console.press(0);
  console.press(3);
  console.press(8);
  console.press(9);
  at(4, 4);
  // Code 3 comes back as an ordinary key although the break check is on, because nothing is drawn
  // while it waits.
  const KeyPress expected[] = {'a', 'Z', 13, 27, 0, 3, 8, 9};
  for (KeyPress key : expected) EXPECT_EQ(screen.read_key(), key);
  expect_cursor(4, 4);
  EXPECT_FALSE(screen.cursor_shown());
  EXPECT_EQ(row_text(screen, 4), std::string(80, ' '));
  EXPECT_GT(console.presents(), 0);
}

TEST_F(TextScreenTest, CtrlCWaitingWhileDrawingEndsTheProgram) {
  console.press(3);
  console.type("x");
  EXPECT_THROW(screen.print_text("drawing"), ProgramEnd);
  // The draw took the Ctrl-C out of the queue and left the x behind it.
  EXPECT_EQ(console.keys_left(), 1u);
}

TEST_F(TextScreenTest, OtherWaitingKeysAndCheckOffLeaveCtrlCAlone) {
  console.type("x");
  console.press(3);
  screen.print_text("abc");  // the first waiting key is not Ctrl-C
  EXPECT_EQ(console.keys_left(), 2u);
  EXPECT_EQ(screen.read_key(), 'x');
  // With x read, the Ctrl-C is first in the queue, so the check must go off before the next draw
  // or that draw would end the program.
  screen.set_break_check(0);
  screen.print_text("abc");
  EXPECT_EQ(console.keys_left(), 1u);
  EXPECT_EQ(screen.read_key(), 3);
}

TEST_F(TextScreenTest, ABreakReportEndsTheProgramAtTheNextKeyRead) {
  console.type("k");
  console.report_break();
  // The report by itself only sets this flag; the exception comes with the read, even though a key
  // is waiting.
  EXPECT_TRUE(screen.break_seen());
  EXPECT_THROW(screen.read_key(), ProgramEnd);
}

TEST_F(TextScreenTest, ABreakReportAfterCheckOffDoesNotEnd) {
  console.type("k");
  console.report_break();
  // What counts is the check's setting when the key is read, not when the report came. The report
  // stays on record all the same.
  screen.set_break_check(0);
  EXPECT_EQ(screen.read_key(), 'k');
  EXPECT_TRUE(screen.break_seen());
}

TEST_F(TextScreenTest, ShowCursorCountsOnlyTheLowByteAndTheEntryCursorOverrides) {
  // 0x100 has a low byte of 0, so it hides the cursor although the whole value is not zero.
  screen.show_cursor(0x100);
  EXPECT_FALSE(screen.cursor_visible());
  screen.show_cursor(1);
  EXPECT_TRUE(screen.cursor_shown());
  screen.show_cursor(0);
  screen.set_entry_cursor(true);
  // cursor_visible follows show_cursor alone, while cursor_shown is also true as long as the entry
  // cursor is on. Turning the entry cursor off brings back the hidden state set before.
  EXPECT_TRUE(screen.cursor_shown());
  EXPECT_FALSE(screen.cursor_visible());
  screen.set_entry_cursor(false);
  EXPECT_FALSE(screen.cursor_shown());
}

}  // namespace
}  // namespace claimpad
