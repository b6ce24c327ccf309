#include "console/frame_encoder.h"

#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "console/cp437.h"

namespace claimpad {

namespace {

// DOS colour order is blue-green-red from bit 0; ANSI order is red-green-blue.
constexpr int ansi_order(int dos_colour) {
  return ((dos_colour & 1) << 2) | (dos_colour & 2) | ((dos_colour & 4) >> 2);
}

int foreground_code(unsigned char attribute) {
  const int fg = attribute & 0x0F;
  return fg < 8 ? 30 + ansi_order(fg) : 90 + ansi_order(fg - 8);
}

int background_code(unsigned char attribute) { return 40 + ansi_order((attribute >> 4) & 7); }

bool blinks(int attribute) { return (attribute & 0x80) != 0; }

// A row is compared as one block of bytes: a frame is mostly unchanged rows.
static_assert(std::has_unique_object_representations_v<Cell>);
bool same_row(const ScreenRow& a, const ScreenRow& b) {
  return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

void append_number(std::string& out, int n) { out += std::to_string(n); }

std::string_view glyph_of(unsigned char code, GlyphSet glyphs, char& ascii_buffer) {
  if (glyphs == GlyphSet::utf8) return cp437_utf8(code);
  ascii_buffer = cp437_ascii(code);
  return {&ascii_buffer, 1};
}

std::string absolute_move(int row, int column) {
  std::string move = "\x1b[";
  if (row != 1 || column != 1) append_number(move, row);
  if (column != 1) {
    move += ';';
    append_number(move, column);
  }
  move += 'H';
  return move;
}

std::string forward(int count) {
  if (count == 1) return "\x1b[C";
  return "\x1b[" + std::to_string(count) + "C";
}

// The cheapest way from a known row (and possibly known column) to a cell.
// Going down uses LF, which keeps the column because output processing is
// off; the cells passed over on the way right may simply be written again
// when they are in the pen's colour and that is shorter.
std::string relative_move(const DisplayState& display, int row, int column, const Frame& next,
                          GlyphSet glyphs) {
  const int from_column = display.cursor_column;
  std::string move(static_cast<std::size_t>(row - display.cursor_row), '\n');
  if (from_column == column) return move;
  if (column == 1) return move + "\r";
  if (from_column == 0) return move + "\r" + forward(column - 1);
  if (column < from_column) {
    const int back = from_column - column;
    return move + (back <= 3 ? std::string(static_cast<std::size_t>(back), '\b')
                             : "\x1b[" + std::to_string(back) + "D");
  }
  std::string best = forward(column - from_column);
  std::string rewrite;
  char ascii_buffer = 0;
  for (int c = from_column; c < column; ++c) {
    const Cell& cell = next.at(row, c);
    if (cell.attribute != display.pen || rewrite.size() >= best.size()) {
      rewrite.clear();
      break;
    }
    rewrite += glyph_of(cell.character, glyphs, ascii_buffer);
  }
  if (!rewrite.empty() && rewrite.size() < best.size()) best = rewrite;
  return move + best;
}

void move_to(DisplayState& display, int row, int column, const Frame& next, GlyphSet glyphs,
             std::string& out) {
  if (display.cursor_row == row && display.cursor_column == column) return;
  std::string best = absolute_move(row, column);
  if (display.cursor_row != 0 && row >= display.cursor_row && row - display.cursor_row <= 4) {
    std::string relative = relative_move(display, row, column, next, glyphs);
    if (relative.size() < best.size()) best = relative;
  }
  out += best;
  display.cursor_row = row;
  display.cursor_column = column;
}

void draw_cell(DisplayState& display, const Frame& next, int row, int column, GlyphSet glyphs,
               std::string& out) {
  const Cell& cell = next.at(row, column);
  move_to(display, row, column, next, glyphs, out);
  out += sgr_change(display.pen, cell.attribute);
  display.pen = cell.attribute;
  char ascii_buffer = 0;
  out += glyph_of(cell.character, glyphs, ascii_buffer);
  // Auto-wrap is off: after the last column the cursor stays there on an
  // 80-column terminal and goes one further on a wider one.
  display.cursor_column = column == screen_columns ? 0 : column + 1;
}

}  // namespace

Frame Frame::of(const TextScreen& screen) {
  Frame frame;
  frame.take_from(screen);
  return frame;
}

void Frame::take_from(const TextScreen& screen) {
  for (int row = 1; row <= screen_rows; ++row) {
    const ScreenRow& now = screen.row_cells(row);
    if (!same_row(cells[row - 1], now)) cells[row - 1] = now;
  }
  cursor_row = screen.cursor_row();
  cursor_column = screen.cursor_column();
  cursor_shown = screen.cursor_shown();
  attribute = screen.attribute();
}

std::string sgr_change(int from, unsigned char to) {
  if (from == to) return {};
  std::string codes;
  auto add = [&codes](int code) {
    if (!codes.empty()) codes += ';';
    append_number(codes, code);
  };
  // Blink can only be switched off by a reset among the standard codes.
  const bool reset = from >= 0 && blinks(from) && !blinks(to);
  if (reset) add(0);
  const bool whole = from < 0 || reset;
  if (blinks(to) && (whole || !blinks(from))) add(5);
  if (whole || foreground_code(to) != foreground_code(static_cast<unsigned char>(from))) {
    add(foreground_code(to));
  }
  if (whole || background_code(to) != background_code(static_cast<unsigned char>(from))) {
    add(background_code(to));
  }
  if (codes.empty()) return {};
  return "\x1b[" + codes + "m";
}

std::string restore_bytes(const Frame* shown) {
  std::string out = "\x1b[0m\x1b[?7h";
  if (shown != nullptr) out += absolute_move(shown->cursor_row, shown->cursor_column);
  out += "\x1b[?25h";
  return out;
}

std::string hand_off_bytes(DisplayState& display, const Frame* shown, unsigned char attribute) {
  std::string out = "\x1b[?7h";
  // From the pen the terminal has: a blink it shows must go too, and a pen
  // that is not known starts from a reset.
  if (display.pen < 0) out += "\x1b[0m";
  out += sgr_change(display.pen, attribute);
  display.pen = attribute;
  if (shown != nullptr) out += absolute_move(shown->cursor_row, shown->cursor_column);
  out += shown != nullptr && shown->cursor_shown ? "\x1b[?25h" : "\x1b[?25l";
  return out;
}

void encode_frame(DisplayState& display, const Frame& next, GlyphSet glyphs, std::string& out) {
  const bool whole = !display.shown.has_value();
  if (whole) {
    out += whole_frame_start;
    display.pen = -1;
    display.cursor_row = display.cursor_column = 0;
    display.cursor_visible = false;
  } else if (display.cursor_visible && !next.cursor_shown) {
    out += "\x1b[?25l";
    display.cursor_visible = false;
  }
  for (int row = 1; row <= screen_rows; ++row) {
    if (!whole && same_row(display.shown->cells[row - 1], next.cells[row - 1])) continue;
    for (int column = 1; column <= screen_columns; ++column) {
      if (whole || display.shown->at(row, column) != next.at(row, column)) {
        draw_cell(display, next, row, column, glyphs, out);
      }
    }
    if (!whole) display.shown->cells[row - 1] = next.cells[row - 1];
  }
  // A whole frame is taken at once; otherwise the changed rows were taken
  // as they were drawn, and only the cursor and attribute remain.
  if (whole) display.shown = next;
  display.shown->cursor_row = next.cursor_row;
  display.shown->cursor_column = next.cursor_column;
  display.shown->cursor_shown = next.cursor_shown;
  display.shown->attribute = next.attribute;
  if (next.cursor_shown) {
    move_to(display, next.cursor_row, next.cursor_column, next, glyphs, out);
    if (!display.cursor_visible) out += "\x1b[?25h";
    display.cursor_visible = true;
  }
}

}  // namespace claimpad
