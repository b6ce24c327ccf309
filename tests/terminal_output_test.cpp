// The frame encoder, checked by playing its bytes on a small model of a
// terminal of 80x25 or larger that knows only what the encoder may use: the
// cursor moves, the 16 standard SGR colours with blink, clear and erase of
// characters (in the pen's colours, never blinking, as xterm, libvterm and
// the Linux console erase), the scroll-region reset, auto-wrap and cursor
// modes. Anything else fails the test.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/terminal.h"

namespace claimpad {
namespace {

struct ShownCell {
  std::string glyph = " ";
  int foreground = 39, background = 49;  // SGR codes; 39 and 49 are the defaults
  bool blink = false;
};

class ModelTerminal {
 public:
  explicit ModelTerminal(int rows = 25, int columns = 80)
      : rows_(rows), columns_(columns),
        cells_(static_cast<std::size_t>(rows), std::vector<ShownCell>(static_cast<std::size_t>(columns))) {}

  void play(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) i = step(bytes, i);
  }

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  const ShownCell& cell(int row, int column) const { return cells_[row - 1][column - 1]; }
  int row() const { return row_; }
  int column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }
  bool auto_wrap() const { return auto_wrap_; }
  const ShownCell& pen() const { return pen_; }
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  std::size_t step(std::string_view b, std::size_t i) {
    const auto c = static_cast<unsigned char>(b[i]);
    if (c == 0x1b) return escape(b, i);
    if (c == '\r' || c == '\n' || c == '\b') wrap_pending_ = false;
    if (c == '\r') {
      column_ = 1;
    } else if (c == '\n') {
      if (row_ == rows_) faults_.push_back("LF on the bottom row scrolls");
      row_ = std::min(rows_, row_ + 1);
    } else if (c == '\b') {
      column_ = std::max(1, column_ - 1);
    } else if (c < 0x20 || c == 0x7f) {
      faults_.push_back("control byte " + std::to_string(c));
    } else {
      std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      print(std::string(b.substr(i, length)));
      return i + length;
    }
    return i + 1;
  }

  void print(const std::string& glyph) {
    if (wrap_pending_) {
      if (row_ == rows_) faults_.push_back("printing wrapped past the bottom-right cell");
      row_ = std::min(rows_, row_ + 1);
      column_ = 1;
      wrap_pending_ = false;
    }
    cells_[row_ - 1][column_ - 1] = {glyph, pen_.foreground, pen_.background, pen_.blink};
    if (column_ < columns_) {
      ++column_;
    } else if (auto_wrap_) {
      wrap_pending_ = true;
    }
  }

  std::size_t escape(std::string_view b, std::size_t i) {
    if (i + 1 >= b.size() || b[i + 1] != '[') {
      faults_.push_back("escape that is no CSI");
      return i + 1;
    }
    std::size_t j = i + 2;
    const bool private_mode = j < b.size() && b[j] == '?';
    if (private_mode) ++j;
    std::vector<int> params;
    std::string number;
    for (; j < b.size() && (std::isdigit(static_cast<unsigned char>(b[j])) || b[j] == ';'); ++j) {
      if (b[j] == ';') {
        params.push_back(number.empty() ? 0 : std::stoi(number));
        number.clear();
      } else {
        number += b[j];
      }
    }
    if (!number.empty() || !params.empty()) params.push_back(number.empty() ? 0 : std::stoi(number));
    if (j >= b.size()) {
      faults_.push_back("unfinished CSI");
      return j;
    }
    csi(b[j], private_mode, params);
    return j + 1;
  }

  ShownCell erased() const { return ShownCell{" ", pen_.foreground, pen_.background, false}; }

  static int param(const std::vector<int>& p, std::size_t index, int fallback) {
    return index < p.size() && p[index] != 0 ? p[index] : fallback;
  }

  void csi(char final, bool private_mode, const std::vector<int>& p) {
    wrap_pending_ = false;
    if (private_mode) {
      const int mode = param(p, 0, 0);
      if ((final != 'h' && final != 'l') || (mode != 7 && mode != 25)) {
        faults_.push_back(std::string("private mode ") + std::to_string(mode) + final);
      } else if (mode == 7) {
        auto_wrap_ = final == 'h';
      } else {
        cursor_visible_ = final == 'h';
      }
      return;
    }
    switch (final) {
      case 'H':
        row_ = std::min(rows_, param(p, 0, 1));
        column_ = std::min(columns_, param(p, 1, 1));
        break;
      case 'C': column_ = std::min(columns_, column_ + param(p, 0, 1)); break;
      case 'D': column_ = std::max(1, column_ - param(p, 0, 1)); break;
      case 'J':
        if (param(p, 0, 0) != 2) faults_.push_back("partial erase");
        for (auto& line : cells_) std::fill(line.begin(), line.end(), erased());
        break;
      case 'X':  // erases characters from the cursor on; the cursor stays
        for (int c = column_; c < column_ + param(p, 0, 1) && c <= columns_; ++c) {
          cells_[row_ - 1][c - 1] = erased();
        }
        break;
      case 'm': sgr(p); break;
      case 'r':
        if (!p.empty()) faults_.push_back("a scroll region");
        row_ = column_ = 1;
        break;
      default: faults_.push_back(std::string("CSI ") + final);
    }
  }

  void sgr(std::vector<int> p) {
    if (p.empty()) p.push_back(0);
    for (int code : p) {
      if (code == 0) {
        pen_ = ShownCell{};
      } else if (code == 5) {
        pen_.blink = true;
      } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
        pen_.foreground = code;
      } else if (code >= 40 && code <= 47) {
        pen_.background = code;
      } else {
        faults_.push_back("SGR " + std::to_string(code));
      }
    }
  }

  int rows_, columns_;
  std::vector<std::vector<ShownCell>> cells_;
  int row_ = 1, column_ = 1;
  bool auto_wrap_ = true, wrap_pending_ = false, cursor_visible_ = true;
  ShownCell pen_;
  std::vector<std::string> faults_;
};

// DOS colour n is this ANSI colour (blue 1 is ANSI 4, red 4 is ANSI 1).
constexpr int ansi_of_dos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

ShownCell expected_cell(const Cell& cell) {
  const int fg = cell.attribute & 15;
  return {std::string(cp437_utf8(cell.character)),
          (fg < 8 ? 30 : 90) + ansi_of_dos[fg & 7], 40 + ansi_of_dos[(cell.attribute >> 4) & 7],
          (cell.attribute & 0x80) != 0};
}

// Every difference between what the model terminal shows and the frame; a
// larger terminal shows blanks in the default colours beyond the frame.
std::string differences(const ModelTerminal& terminal, const Frame& frame) {
  std::string report;
  for (const std::string& fault : terminal.faults()) report += fault + "\n";
  for (int row = 1; row <= terminal.rows(); ++row) {
    for (int column = 1; column <= terminal.columns(); ++column) {
      const bool in_frame = row <= screen_rows && column <= screen_columns;
      const ShownCell want = in_frame ? expected_cell(frame.at(row, column)) : ShownCell{};
      const ShownCell& got = terminal.cell(row, column);
      if (got.glyph != want.glyph || got.foreground != want.foreground ||
          got.background != want.background || got.blink != want.blink) {
        report += "cell " + std::to_string(row) + "," + std::to_string(column) + ": got '" +
                  got.glyph + "' " + std::to_string(got.foreground) + "/" +
                  std::to_string(got.background) + " want '" + want.glyph + "' " +
                  std::to_string(want.foreground) + "/" + std::to_string(want.background) + "\n";
        if (report.size() > 2000) return report;
      }
    }
  }
  if (frame.cursor_shown) {
    if (!terminal.cursor_visible()) report += "cursor hidden\n";
    if (terminal.row() != frame.cursor_row || terminal.column() != frame.cursor_column) {
      report += "cursor at " + std::to_string(terminal.row()) + "," +
                std::to_string(terminal.column()) + "\n";
    }
  } else if (terminal.cursor_visible()) {
    report += "cursor visible\n";
  }
  return report;
}

// The title box of the drive prompt, as the start-up draws it.
Frame title_box_frame() {
  Frame frame;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) frame.at(row, column) = {' ', 0x1F};
  }
  for (int row = 9; row <= 15; ++row) {
    for (int column = 18; column <= 51; ++column) frame.at(row, column) = {' ', 0x00};
  }
  for (int row = 8; row <= 14; ++row) {
    for (int column = 19; column <= 52; ++column) frame.at(row, column) = {' ', 0x40};
  }
  const std::string title = "             CLAIMPAD  ";
  for (std::size_t i = 0; i < title.size(); ++i) {
    frame.at(9, 19 + static_cast<int>(i)).character = static_cast<unsigned char>(title[i]);
  }
  frame.attribute = 0x40;
  return frame;
}

constexpr TerminalKind exactly_80x25{GlyphSet::utf8, true};
constexpr TerminalKind larger{GlyphSet::utf8, false};

std::string encode(DisplayState& display, const Frame& frame, TerminalKind kind = exactly_80x25) {
  std::string out;
  encode_frame(display, frame, kind, out);
  return out;
}

TEST(SgrChange, SixteenForegroundsAndEightBackgroundsInAnsiOrder) {
  for (int fg = 0; fg < 16; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      const std::string want = "\x1b[" + std::to_string((fg < 8 ? 30 : 90) + ansi_of_dos[fg & 7]) +
                               ";" + std::to_string(40 + ansi_of_dos[bg]) + "m";
      EXPECT_EQ(sgr_change(-1, attribute_of(fg, bg)), want) << fg << "," << bg;
    }
  }
}

TEST(SgrChange, SendsOnlyWhatChanges) {
  struct Case {
    int from;
    unsigned char to;
    const char* want;
  } cases[] = {
      {0x1F, 0x1F, ""},                     // nothing changes
      {0x1F, 0x4F, "\x1b[41m"},             // white on blue to white on red
      {0x40, 0x4F, "\x1b[97m"},             // black on red to white on red
      {0x1F, 0x40, "\x1b[30;41m"},          // both change
      {0x07, 0x87, "\x1b[5m"},              // blink on
      {0x87, 0x07, "\x1b[0;37;40m"},        // blink off needs a reset
      {-1, 0x84, "\x1b[5;31;40m"},          // after a reset everything
      {0x04, 0x1F, "\x1b[97;44m"},
  };
  for (const Case& c : cases) EXPECT_EQ(sgr_change(c.from, c.to), c.want) << c.from << "->" << int(c.to);
}

TEST(EncodeFrame, AWholeFrameShowsEveryCellWithoutScrolling) {
  Frame frame = title_box_frame();
  frame.at(25, 80) = {'Z', 0x4F};  // the bottom-right cell must not scroll
  frame.at(1, 1) = {205, 0x1F};
  DisplayState display;
  const std::string out = encode(display, frame);
  ASSERT_EQ(out.rfind("\x1b[?7l", 0), 0u) << "auto-wrap goes off before anything is drawn";
  ModelTerminal terminal;
  terminal.play(out);
  EXPECT_EQ(differences(terminal, frame), "");
  EXPECT_FALSE(terminal.auto_wrap());
  EXPECT_EQ(terminal.cell(1, 1).glyph, "\u2550");
}

TEST(EncodeFrame, TheSameFrameAgainSendsNothing) {
  DisplayState display;
  const Frame frame = title_box_frame();
  encode(display, frame);
  EXPECT_EQ(encode(display, frame), "");
}

TEST(EncodeFrame, OnlyChangedCellsAreSent) {
  DisplayState display;
  Frame frame = title_box_frame();
  ModelTerminal terminal;
  terminal.play(encode(display, frame));
  frame.at(13, 40) = {'Q', 0x40};
  frame.at(20, 3) = {'R', 0x4F};
  const std::string out = encode(display, frame);
  terminal.play(out);
  EXPECT_EQ(differences(terminal, frame), "");
  EXPECT_EQ(out.find_first_of("QR"), out.find('Q'));
  EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 0) << "no unchanged blank is sent: " << out;
  EXPECT_LE(out.size(), 30u) << out;
}

TEST(EncodeFrame, AnEchoedCharacterIsAFewBytes) {
  DisplayState display;
  Frame frame = title_box_frame();
  // An input box in red on black with the cursor shown in it.
  for (int column = 30; column <= 39; ++column) frame.at(24, column) = {' ', 0x04};
  frame.cursor_shown = true;
  frame.cursor_row = 24;
  frame.cursor_column = 30;
  ModelTerminal terminal;
  terminal.play(encode(display, frame));
  for (char typed : std::string("1234")) {
    frame.at(24, frame.cursor_column) = {static_cast<unsigned char>(typed), 0x04};
    ++frame.cursor_column;
    const std::string out = encode(display, frame);
    terminal.play(out);
    EXPECT_EQ(differences(terminal, frame), "");
    EXPECT_LE(out.size(), 16u);
    if (typed != '1') {
      EXPECT_EQ(out, std::string(1, typed)) << "pen and cursor are already right";
    }
  }
}

TEST(EncodeFrame, CursorHiddenAndShownAsTheModelSays) {
  DisplayState display;
  Frame frame = title_box_frame();
  ModelTerminal terminal;
  std::string out = encode(display, frame);
  terminal.play(out);
  EXPECT_FALSE(terminal.cursor_visible());
  EXPECT_EQ(out.find("\x1b[?25h"), std::string::npos);

  frame.cursor_shown = true;
  frame.cursor_row = 14;
  frame.cursor_column = 19;
  terminal.play(encode(display, frame));
  EXPECT_EQ(differences(terminal, frame), "");

  frame.cursor_shown = false;
  out = encode(display, frame);
  EXPECT_EQ(out, "\x1b[?25l");
  terminal.play(out);
  EXPECT_EQ(differences(terminal, frame), "");
}

// What the terminal is left with at an end and before a hand-off, whatever
// pen the last drawn cell left: the cells stay and the cursor stands at the
// model's cursor.
TEST(GivingBack, RestoreAndHandOffLeaveTheCellsAndSetThePenAndCursor) {
  struct Case {
    const char* name;
    unsigned char last_cell;   // the attribute the pen has after drawing
    unsigned char attribute;   // the model's current attribute
    bool cursor_shown;
  } cases[] = {
      {"blinking pen, plain model colour", 0x9F, 0x07, false},
      {"blinking pen, blinking model colour", 0x9F, 0xC4, true},
      {"plain pen, the same colour", 0x1F, 0x1F, true},
      {"plain pen, the title box colour", 0x1F, 0x40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame frame = title_box_frame();
    frame.at(25, 80) = {'B', c.last_cell};
    frame.attribute = c.attribute;
    frame.cursor_shown = c.cursor_shown;
    frame.cursor_row = 13;
    frame.cursor_column = 47;

    DisplayState display;
    ModelTerminal handed;
    handed.play(encode(display, frame));
    handed.play(hand_off_bytes(display, &frame, c.attribute));
    EXPECT_EQ(differences(handed, frame), "");
    const ShownCell pen = expected_cell({' ', c.attribute});
    EXPECT_EQ(handed.pen().foreground, pen.foreground);
    EXPECT_EQ(handed.pen().background, pen.background);
    EXPECT_EQ(handed.pen().blink, pen.blink);
    EXPECT_EQ(display.pen, c.attribute);
    EXPECT_TRUE(handed.auto_wrap());

    DisplayState fresh;
    ModelTerminal restored;
    restored.play(encode(fresh, frame));
    restored.play(restore_bytes(&frame));
    frame.cursor_shown = true;  // shown at every end
    EXPECT_EQ(differences(restored, frame), "");
    EXPECT_EQ(restored.pen().foreground, 39);
    EXPECT_EQ(restored.pen().background, 49);
    EXPECT_FALSE(restored.pen().blink);
    EXPECT_TRUE(restored.auto_wrap());
  }
}

TEST(EncodeFrame, AsciiGlyphsInAnotherLocale) {
  DisplayState display;
  Frame frame;
  frame.at(3, 4) = {205, 0x07};
  frame.at(3, 5) = {130, 0x07};
  frame.at(3, 6) = {0, 0x07};
  const std::string out = encode(display, frame, {GlyphSet::ascii, true});
  for (unsigned char b : out) EXPECT_LT(b, 0x80);
  EXPECT_NE(out.find("=e "), std::string::npos);
}

TEST(EncodeFrame, ForgettingTheDisplayDrawsEverythingAgain) {
  DisplayState display;
  const Frame frame = title_box_frame();
  encode(display, frame);
  ModelTerminal terminal;  // a terminal that lost its content
  display = DisplayState{};
  terminal.play(encode(display, frame));
  EXPECT_EQ(differences(terminal, frame), "");
}

// Random edits of every kind: colours, blink, glyphs, scattered and in runs,
// small and nearly whole-screen, with the cursor shown and hidden, on a
// terminal of the frame's size and on a larger one. The terminal must
// always match the frame.
TEST(EncodeFrame, RandomEditsAlwaysLeaveTheTerminalShowingTheFrame) {
  struct Case {
    const char* name;
    int rows, columns;
    TerminalKind kind;
  } cases[] = {{"80x25", 25, 80, exactly_80x25}, {"100x30", 30, 100, larger}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(437);
    auto pick = [&random](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    DisplayState display;
    ModelTerminal terminal(c.rows, c.columns);
    Frame frame;
    int clears = 0;
    for (int round = 0; round < 300; ++round) {
      const int edits = pick(0, 3) == 0 ? pick(100, 2000) : pick(1, 12);
      // Now and then a new screen: all in one colour, then edited.
      if (pick(0, 10) == 0) {
        const auto colour = static_cast<unsigned char>(pick(0, 255));
        for (ScreenRow& row : frame.cells) row.fill(Cell{' ', colour});
      }
      for (int e = 0; e < edits; ++e) {
        const int row = pick(1, 25), column = pick(1, 80);
        const int length = pick(1, 10);
        const auto attribute = static_cast<unsigned char>(pick(0, 3) == 0 ? pick(0, 255) : 0x1F);
        for (int col = column; col < column + length && col <= 80; ++col) {
          frame.at(row, col) = {static_cast<unsigned char>(pick(0, 2) == 0 ? pick(0, 255) : pick(32, 90)),
                                attribute};
        }
      }
      frame.cursor_shown = pick(0, 1) == 1;
      frame.cursor_row = pick(1, 25);
      frame.cursor_column = pick(1, 80);
      if (pick(0, 40) == 0) display = DisplayState{}, terminal = ModelTerminal(c.rows, c.columns);
      const std::string out = encode(display, frame, c.kind);
      if (out.find(c.kind.exactly_frame_size ? "\x1b[2J" : "\x1b[80X") != std::string::npos) ++clears;
      terminal.play(out);
      const std::string report = differences(terminal, frame);
      ASSERT_EQ(report, "") << "round " << round;
    }
    EXPECT_GT(clears, 10) << "the clear was weighed and taken";
  }
}

// A whole frame in one colour with one other cell: the clear in the colour
// and that cell, byte for byte. On a terminal that is not known to be
// 80x25, the clear leaves the cells beyond the frame in the default colours.
TEST(EncodeFrame, AWholeFrameIsAClearInItsColourAndTheCellsThatDiffer) {
  Frame frame;
  for (ScreenRow& row : frame.cells) row.fill(Cell{' ', 0x1F});
  frame.at(3, 5) = {'X', 0x40};
  std::string erase_rows = "\x1b[H";
  for (int row = 1; row <= 25; ++row) erase_rows += row < 25 ? "\x1b[80X\n" : "\x1b[80X";
  struct Case {
    const char* name;
    TerminalKind kind;
    std::string want;
  } cases[] = {
      {"exactly 80x25", exactly_80x25,
       "\x1b[?7l\x1b[?25l\x1b[0m\x1b[r\x1b[97;44m\x1b[2J\x1b[3;5H\x1b[30;41mX"},
      {"larger", larger,
       "\x1b[?7l\x1b[?25l\x1b[0m\x1b[r\x1b[2J\x1b[97;44m" + erase_rows + "\x1b[3;5H\x1b[30;41mX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayState display;
    EXPECT_EQ(encode(display, frame, c.kind), c.want);
  }
}

TEST(EncodeFrame, ALargerTerminalIsClearedBeyondTheFrameAndStaysSo) {
  ModelTerminal terminal(30, 100);
  terminal.play("\x1b[31;42m\x1b[2J\x1b[27;90Hleft by the shell\x1b[5;85Hmore");
  DisplayState display;
  Frame frame = title_box_frame();
  terminal.play(encode(display, frame, larger));
  EXPECT_EQ(differences(terminal, frame), "");
  // A new screen in another colour.
  for (ScreenRow& row : frame.cells) row.fill(Cell{' ', 0x70});
  frame.at(1, 1) = {'A', 0x70};
  const std::string out = encode(display, frame, larger);
  EXPECT_NE(out.find("\x1b[80X"), std::string::npos) << "cleared, not drawn cell by cell";
  terminal.play(out);
  EXPECT_EQ(differences(terminal, frame), "");
}

// The clear is taken when it is shorter than the changed cells, which cost
// at least a byte each, and not for a change of a few cells.
TEST(EncodeFrame, AFrameIsTheShorterOfItsChangesAndAClear) {
  struct Case {
    const char* name;
    unsigned char new_colour;  // of every cell, or 0 for no new screen
    int changed_cells;         // then changed in another colour, row 5 on
    bool cleared;
  } cases[] = {
      {"a few cells", 0, 3, false},
      {"two rows", 0, 160, false},
      {"a new screen", 0x70, 0, true},
      {"a new screen with a table", 0x07, 800, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayState display;
    Frame frame = title_box_frame();
    ModelTerminal terminal;
    terminal.play(encode(display, frame));
    int changed = 0;
    if (c.new_colour != 0) {
      for (ScreenRow& row : frame.cells) row.fill(Cell{' ', c.new_colour});
      changed = 25 * 80;
    }
    for (int i = 0; i < c.changed_cells; ++i) frame.at(5 + i / 80, 1 + i % 80) = {'#', 0x0E};
    changed = std::max(changed, c.changed_cells);
    const std::string out = encode(display, frame);
    terminal.play(out);
    EXPECT_EQ(differences(terminal, frame), "");
    EXPECT_EQ(out.find("\x1b[2J") != std::string::npos, c.cleared) << out.size() << " bytes";
    if (c.cleared) {
      EXPECT_LT(out.size(), static_cast<std::size_t>(changed) / 2);
    }
  }
}

}  // namespace
}  // namespace claimpad
