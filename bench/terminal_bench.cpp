// Terminal output: bytes and CPU time of the frame encoder for the first
// whole frame of the title box and of the main menu, and for one typed
// character echoed, beside the least any encoding of the same change needs.
//
// The least of a whole frame is the smaller of two ways. Every cell sent:
// the glyph bytes of every cell, one shortest SGR change per run of equal
// colours, and the cursor moves (one absolute placement to start, two bytes
// per row change). A clear in some colour first, whichever is least: the
// SGR change to it and ESC [ 2 J, then for the cells that differ from a
// blank in it their glyph bytes and one shortest SGR change per change of
// colour among them, one absolute placement to start and one byte for every
// jump over cells the clear left right. Targets: a whole frame within 1.25
// times the least; an echoed character in at most 16 bytes.
#include <ctime>
#include <cstdio>
#include <string>

#include <algorithm>

#include "claimpad/flow.h"
#include "claimpad/program.h"
#include "console/cp437.h"
#include "console/terminal.h"
#include "console/text_screen.h"
#include "core/failure.h"

namespace {

using namespace claimpad;

// A Console that only keeps what the screen asks it to show.
class FrameCatcher final : public Console {
 public:
  void present(const TextScreen& screen) override { frame = Frame::of(screen); }
  int wait_key() override { return key_esc; }
  bool take_waiting_ctrl_c() override { return false; }
  void ring_bell() override {}
  bool break_reported() const override { return false; }
  Frame frame;
};

// The title box as the drive prompt draws it: the real screen, up to the
// key it waits for (an Esc, which ends the program there).
void draw_title_box(TextScreen& screen) {
  const DataDrives drives;
  Program program(screen, posix_file_system(), drives);
  run_step(program, {StepKind::ask_data_drive});
}

// The main menu's box, drawn by the real step on its blue screen.
void draw_main_menu(TextScreen& screen) {
  const DataDrives drives;
  Program program(screen, posix_file_system(), drives);
  run_step(program, {StepKind::show_main_menu});
  screen.present();
}

std::size_t least_sending_every_cell(const Frame& frame) {
  std::size_t bytes = 3;  // the first placement, ESC [ H
  int pen = -1;
  for (int row = 1; row <= screen_rows; ++row) {
    if (row > 1) bytes += 2;
    for (int column = 1; column <= screen_columns; ++column) {
      const Cell& cell = frame.at(row, column);
      bytes += cp437_utf8(cell.character).size() + sgr_change(pen, cell.attribute).size();
      pen = cell.attribute;
    }
  }
  return bytes;
}

std::size_t least_after_a_clear(const Frame& frame, unsigned char colour) {
  std::size_t bytes = sgr_change(-1, colour).size() + 4 + 3;  // ESC [ 2 J, ESC [ H
  const Cell blank{' ', colour};
  int pen = colour;
  bool first = true, after_a_drawn_cell = false;
  for (int row = 1; row <= screen_rows; ++row) {
    after_a_drawn_cell = false;  // no wrap: a new row is a jump
    for (int column = 1; column <= screen_columns; ++column) {
      const Cell& cell = frame.at(row, column);
      if (cell == blank) {
        after_a_drawn_cell = false;
        continue;
      }
      if (!first && !after_a_drawn_cell) bytes += 1;
      bytes += cp437_utf8(cell.character).size() + sgr_change(pen, cell.attribute).size();
      pen = cell.attribute;
      first = false;
      after_a_drawn_cell = true;
    }
  }
  return bytes;
}

std::size_t least_for_whole_frame(const Frame& frame) {
  std::size_t least = least_sending_every_cell(frame);
  for (int colour = 0; colour < 128; ++colour) {  // an erase never blinks
    least = std::min(least, least_after_a_clear(frame, static_cast<unsigned char>(colour)));
  }
  return least;
}

template <typename Work>
double microseconds_per_run(int runs, Work work) {
  // Processor time, not wall time: the encoder does no I/O.
  const std::clock_t start = std::clock();
  for (int i = 0; i < runs; ++i) work();
  const double spent = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  return spent * 1e6 / runs;
}

struct WholeFrame {
  std::size_t bytes, least;
  double microseconds;
  double ratio() const { return static_cast<double>(bytes) / static_cast<double>(least); }
};

constexpr TerminalKind terminal_80x25{GlyphSet::utf8, true};

WholeFrame measure_whole_frame(const Frame& frame) {
  std::string out;
  DisplayState display;
  encode_frame(display, frame, terminal_80x25, out);
  const std::size_t bytes = out.size();
  const double us = microseconds_per_run(2000, [&] {
    DisplayState fresh;
    out.clear();
    encode_frame(fresh, frame, terminal_80x25, out);
  });
  return {bytes, least_for_whole_frame(frame), us};
}

bool report_whole_frame(const char* name, const WholeFrame& whole) {
  const bool met = whole.ratio() <= 1.25;
  std::printf("whole %s frame: %zu bytes, least %zu, ratio %.3f (target <= 1.25): %s\n", name,
              whole.bytes, whole.least, whole.ratio(), met ? "met" : "MISSED");
  std::printf("whole %s frame: %.1f us CPU per encode\n", name, whole.microseconds);
  return met;
}

}  // namespace

int main() {
  FrameCatcher catcher;
  TextScreen screen(catcher);
  draw_main_menu(screen);
  const WholeFrame menu = measure_whole_frame(catcher.frame);
  draw_title_box(screen);
  const Frame title = catcher.frame;
  const WholeFrame title_box = measure_whole_frame(title);

  // The drive prompt's line editor case: the cursor shown in the box, one
  // character typed in the box's colours.
  screen.show_cursor(1);
  screen.move_cursor(13, 49);
  screen.present();
  const Frame before = catcher.frame;
  screen.set_color(0, 4);
  screen.print_text("C");
  screen.present();
  const Frame after = catcher.frame;
  std::string out;
  DisplayState shown;
  encode_frame(shown, before, terminal_80x25, out);
  const DisplayState ready = shown;
  out.clear();
  encode_frame(shown, after, terminal_80x25, out);
  const std::size_t echo_bytes = out.size();
  const double echo_us = microseconds_per_run(20000, [&] {
    DisplayState again = ready;
    out.clear();
    encode_frame(again, after, terminal_80x25, out);
  });

  const bool title_met = report_whole_frame("title-box", title_box);
  const bool menu_met = report_whole_frame("main-menu", menu);
  std::printf("one echoed character:  %zu bytes (target <= 16): %s\n", echo_bytes,
              echo_bytes <= 16 ? "met" : "MISSED");
  std::printf("one echoed character:  %.2f us CPU per encode\n", echo_us);
  return title_met && menu_met && echo_bytes <= 16 ? 0 : 1;
}
