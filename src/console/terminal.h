// The real terminal: shows the screen model on a Linux terminal and reads
// the keyboard in raw mode.
//
// Output keeps the last frame sent and sends only changed cells, in one
// write per present. Colours use the 16 standard SGR codes; code page 437 is
// shown through UTF-8 (ASCII look-alikes in another locale). No alternate
// screen: at every end the last screen stays. Input decodes escape sequences
// into one key of code 0, a lone Esc into 27 after a short wait, UTF-8 into
// code page 437. SIGINT, SIGTERM, SIGHUP and SIGQUIT only report a break.
//
// The frame encoder below is the output half without any terminal: given
// what the terminal shows and the frame it should show, it gives the bytes.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/text_screen.h"

namespace claimpad {

// What one present shows: every cell and the cursor.
struct Frame {
  std::array<std::array<Cell, screen_columns>, screen_rows> cells{};
  int cursor_row = 1, cursor_column = 1;
  bool cursor_shown = false;
  // The current attribute of the model (not shown; a hand-off passes it on).
  unsigned char attribute = 7;

  static Frame of(const TextScreen& screen);
  Cell& at(int row, int column) { return cells[row - 1][column - 1]; }
  const Cell& at(int row, int column) const { return cells[row - 1][column - 1]; }
};

enum class GlyphSet { utf8, ascii };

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
// `next`, and updates `display`. A whole frame first turns auto-wrap off,
// resets the colours and clears the terminal (so a larger one shows nothing
// beyond the 80x25 corner); otherwise only changed cells are sent.
void encode_frame(DisplayState& display, const Frame& next, GlyphSet glyphs, std::string& out);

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

class Terminal final : public Console {
 public:
  // Whether standard input and output are both terminals.
  static bool standard_streams_are_terminals();

  // Takes over the terminal: raw mode, signal handlers, the first clear.
  Terminal();
  // Restores the terminal if restore() has not run.
  ~Terminal() override;

  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void present(const TextScreen& screen) override;
  int wait_key() override;
  bool take_waiting_ctrl_c() override;
  bool break_reported() const override;

  // Every end: the saved modes back, colours reset, the cursor shown at the
  // logical cursor of the last frame; the screen stays as it is.
  void restore();
  // Before a hand-off: the saved modes back, while the screen, its colours
  // and the cursor stay exactly as the model has them.
  void release_for_hand_off();
  // After a failed hand-off: raw mode again.
  void take_back();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace claimpad
