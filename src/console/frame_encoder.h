// The frame encoder: the output half of the terminal without any terminal.
//
// Given what the terminal shows and the frame it should show, it gives the
// bytes that take it there: the changed cells, or a clear in the frame's
// most common blank colour and the cells that differ from it, whichever is
// shorter; the cursor moved the cheapest way, the 16 standard SGR colours
// (DOS colour order mapped to ANSI order), code page 437 glyphs as UTF-8 or
// ASCII look-alikes. It makes no system call, so every byte it sends can be
// checked in a test.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "console/text_screen.h"

namespace claimpad {

// Every whole frame starts from known modes: auto-wrap off, cursor hidden,
// colours reset, no scroll region left by an earlier program (a line feed
// used to move down must never scroll). A clear follows.
inline constexpr std::string_view whole_frame_modes = "\x1b[?7l\x1b[?25l\x1b[0m\x1b[r";

// What one present shows: every cell and the cursor.
struct Frame {
  std::array<ScreenRow, screen_rows> cells{};
  int cursor_row = 1, cursor_column = 1;
  bool cursor_shown = false;
  // The current attribute of the model (not shown; a hand-off passes it on).
  unsigned char attribute = 7;

  static Frame of(const TextScreen& screen);
  // Takes what the screen shows now, copying only the rows that changed.
  void take_from(const TextScreen& screen);
  Cell& at(int row, int column) { return cells[row - 1][column - 1]; }
  const Cell& at(int row, int column) const { return cells[row - 1][column - 1]; }
};

enum class GlyphSet { utf8, ascii };

// What the encoder knows of the terminal itself.
struct TerminalKind {
  GlyphSet glyphs = GlyphSet::utf8;
  // Whether the terminal is known to be exactly 80x25. Only then may a clear
  // in a colour take the whole terminal; on a larger one (or one that does
  // not tell) the cells beyond the frame keep the default colours.
  bool exactly_frame_size = false;
};

// What the encoder knows of the terminal between two frames.
struct DisplayState {
  // The cells the terminal shows; nothing while that is unknown (at the
  // start, after a resize or a stop), which makes the next frame whole.
  std::optional<Frame> shown;
  int cursor_row = 0, cursor_column = 0;  // 0: not known
  int pen = -1;                           // attribute of the pen; -1 after SGR 0
  bool cursor_visible = false;
};

// Appends to `out` the bytes that take the terminal from `display` to
// `next`, and updates `display`. A whole frame first sets the modes and
// clears the whole terminal (so a larger one shows nothing beyond the 80x25
// corner). Any frame is sent as the shorter of its changed cells and a clear
// with the cells that differ from it.
void encode_frame(DisplayState& display, const Frame& next, const TerminalKind& terminal,
                  std::string& out);

// The SGR sequence that changes the pen from `from` (-1: after SGR 0) to the
// attribute `to`; empty when they are the same.
std::string sgr_change(int from, unsigned char to);

// The bytes that give the terminal back at an end or a stop: colours reset,
// auto-wrap on, the cursor shown at the logical cursor of `shown` (the frame
// on the terminal; nothing moves when there is none).
std::string restore_bytes(const Frame* shown);

// The bytes before a hand-off: auto-wrap on, the pen in the model's current
// attribute, the cursor at the model's cursor, shown or hidden as the model
// has it; the cells stay. Updates `display`'s pen.
std::string hand_off_bytes(DisplayState& display, const Frame* shown, unsigned char attribute);

}  // namespace claimpad
