#include "console/frame_encoder.h"

#include <array>
#include <cstring>
#include <optional>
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

// One way of writing a frame: its bytes so far and where they leave the
// cursor and the pen. The encoder writes each way it weighs in a Writer of
// its own and sends the shortest.
struct Writer {
  const Frame* next;
  GlyphSet glyphs;
  int cursor_row = 0, cursor_column = 0;  // 0: not known
  int pen = -1;                           // -1 after SGR 0
  std::string out{};

  Writer(const Frame& frame, GlyphSet glyph_set, const DisplayState& display)
      : next(&frame),
        glyphs(glyph_set),
        cursor_row(display.cursor_row),
        cursor_column(display.cursor_column),
        pen(display.pen) {}
};

// The cheapest way from a known row (and possibly known column) to a cell.
// Going down uses LF, which keeps the column because output processing is
// off; the cells passed over on the way right may simply be written again
// when they are in the pen's colour and that is shorter.
std::string relative_move(const Writer& w, int row, int column) {
  const int from_column = w.cursor_column;
  std::string move(static_cast<std::size_t>(row - w.cursor_row), '\n');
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
    const Cell& cell = w.next->at(row, c);
    if (cell.attribute != w.pen || rewrite.size() >= best.size()) {
      rewrite.clear();
      break;
    }
    rewrite += glyph_of(cell.character, w.glyphs, ascii_buffer);
  }
  if (!rewrite.empty() && rewrite.size() < best.size()) best = rewrite;
  return move + best;
}

void move_to(Writer& w, int row, int column) {
  if (w.cursor_row == row && w.cursor_column == column) return;
  std::string best = absolute_move(row, column);
  if (w.cursor_row != 0 && row >= w.cursor_row && row - w.cursor_row <= 4) {
    std::string relative = relative_move(w, row, column);
    if (relative.size() < best.size()) best = relative;
  }
  w.out += best;
  w.cursor_row = row;
  w.cursor_column = column;
}

void draw_cell(Writer& w, int row, int column) {
  const Cell& cell = w.next->at(row, column);
  move_to(w, row, column);
  w.out += sgr_change(w.pen, cell.attribute);
  w.pen = cell.attribute;
  char ascii_buffer = 0;
  w.out += glyph_of(cell.character, w.glyphs, ascii_buffer);
  // Auto-wrap is off: after the last column the cursor stays there on an
  // 80-column terminal and goes one further on a wider one.
  w.cursor_column = column == screen_columns ? 0 : column + 1;
}

// Draws the cells of the frame that differ from `under`, what the terminal
// shows beneath them (nothing: every cell). Gives up, false, once the
// bytes reach `limit`.
bool draw_changes(Writer& w, const Frame* under, std::size_t limit) {
  for (int row = 1; row <= screen_rows; ++row) {
    if (under != nullptr && same_row(under->cells[row - 1], w.next->cells[row - 1])) continue;
    for (int column = 1; column <= screen_columns; ++column) {
      if (under == nullptr || under->at(row, column) != w.next->at(row, column)) {
        draw_cell(w, row, column);
      }
    }
    if (w.out.size() >= limit) return false;
  }
  return true;
}

// The colour to clear in: the most common attribute of the frame's blanks,
// left out those that blink (an erase never blinks).
struct ClearColour {
  unsigned char attribute = 0;
  int cells = 0;  // the cells that a clear in it leaves right
};

std::optional<ClearColour> best_clear_colour(const Frame& frame) {
  std::array<int, 128> blanks{};
  for (const ScreenRow& row : frame.cells) {
    for (const Cell& cell : row) {
      if (cell.character == ' ' && !blinks(cell.attribute)) ++blanks[cell.attribute];
    }
  }
  std::optional<ClearColour> best;
  for (int attribute = 0; attribute < 128; ++attribute) {
    if (blanks[attribute] > 0 && (!best || blanks[attribute] > best->cells)) {
      best = ClearColour{static_cast<unsigned char>(attribute), blanks[attribute]};
    }
  }
  return best;
}

// Erases the frame's 80x25 cells to blanks in `colour`; the cursor is not
// known afterwards. Erased cells take the pen's colours. Only a terminal of
// exactly the frame's size may be erased all over in them: on a larger one
// the cells beyond keep the default colours, so a whole frame erases it all
// in those first and then each row of the frame in the colour (ECH).
void clear_in(Writer& w, unsigned char colour, bool whole, bool exactly_frame_size) {
  if (!exactly_frame_size && whole) w.out += "\x1b[2J";  // the pen is reset here
  w.out += sgr_change(w.pen, colour);
  w.pen = colour;
  if (exactly_frame_size) {
    w.out += "\x1b[2J";
  } else {
    w.out += "\x1b[H";
    for (int row = 1; row <= screen_rows; ++row) {
      w.out += "\x1b[" + std::to_string(screen_columns) + "X";
      if (row < screen_rows) w.out += '\n';
    }
  }
  w.cursor_row = w.cursor_column = 0;
}

Frame blank_frame(unsigned char colour) {
  Frame frame;
  for (ScreenRow& row : frame.cells) row.fill(Cell{' ', colour});
  return frame;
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

void encode_frame(DisplayState& display, const Frame& next, const TerminalKind& terminal,
                  std::string& out) {
  const bool whole = !display.shown.has_value();
  if (whole) {
    out += whole_frame_modes;
    display.pen = -1;
    display.cursor_row = display.cursor_column = 0;
    display.cursor_visible = false;
  } else if (display.cursor_visible && !next.cursor_shown) {
    out += "\x1b[?25l";
    display.cursor_visible = false;
  }

  // The ways weighed, each given up once it is no shorter than the best so
  // far: the changes against what the terminal shows; a clear in the
  // frame's most common blank colour and the changes against that; for a
  // whole frame, a clear in the default colours and every cell.
  std::optional<Writer> best;
  auto weigh = [&](auto write_way) {
    Writer way(next, terminal.glyphs, display);
    const std::size_t limit = best ? best->out.size() : std::string::npos;
    if (write_way(way, limit) && way.out.size() < limit) best = std::move(way);
  };
  if (!whole) {
    weigh([&](Writer& w, std::size_t limit) { return draw_changes(w, &*display.shown, limit); });
  }
  // A clear costs at least ESC [ 2 J and a byte for each cell it leaves
  // wrong, so it is looked into only when that is shorter than the best.
  constexpr std::size_t least_clear_bytes = 4;
  if (!best || best->out.size() > least_clear_bytes) {
    if (const std::optional<ClearColour> colour = best_clear_colour(next)) {
      const auto wrong_cells = static_cast<std::size_t>(screen_rows * screen_columns - colour->cells);
      if (!best || least_clear_bytes + wrong_cells < best->out.size()) {
        weigh([&](Writer& w, std::size_t limit) {
          clear_in(w, colour->attribute, whole, terminal.exactly_frame_size);
          const Frame under = blank_frame(colour->attribute);
          return draw_changes(w, &under, limit);
        });
      }
    }
  }
  if (whole) {
    weigh([&](Writer& w, std::size_t limit) {
      w.out += "\x1b[2J";
      return draw_changes(w, nullptr, limit);
    });
  }
  // Some way is always taken: a known display has its changes, and a whole
  // frame is never given up against nothing.
  out += best->out;
  display.pen = best->pen;
  display.cursor_row = best->cursor_row;
  display.cursor_column = best->cursor_column;

  if (whole) {
    display.shown = next;
  } else {
    Frame& shown = *display.shown;
    for (int row = 0; row < screen_rows; ++row) {
      if (!same_row(shown.cells[row], next.cells[row])) shown.cells[row] = next.cells[row];
    }
    shown.cursor_row = next.cursor_row;
    shown.cursor_column = next.cursor_column;
    shown.cursor_shown = next.cursor_shown;
    shown.attribute = next.attribute;
  }
  if (next.cursor_shown) {
    Writer cursor(next, terminal.glyphs, display);
    move_to(cursor, next.cursor_row, next.cursor_column);
    out += cursor.out;
    display.cursor_row = cursor.cursor_row;
    display.cursor_column = cursor.cursor_column;
    if (!display.cursor_visible) out += "\x1b[?25h";
    display.cursor_visible = true;
  }
}

}  // namespace claimpad
