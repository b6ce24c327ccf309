// Terminal output: bytes and CPU time of the frame encoder for the first
// whole frame of the title box and for one typed character echoed, beside
// the least any encoding of the same change needs.
//
// The least is counted as: the glyph bytes of every cell sent, one shortest
// SGR change per run of equal colours, and the cursor moves (one absolute
// placement to start, two bytes per row change). Targets: a whole frame
// within 1.25 times the least; an echoed character in at most 16 bytes.
#include <ctime>
#include <cstdio>
#include <string>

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

std::size_t least_for_whole_frame(const Frame& frame) {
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

template <typename Work>
double microseconds_per_run(int runs, Work work) {
  // Processor time, not wall time: the encoder does no I/O.
  const std::clock_t start = std::clock();
  for (int i = 0; i < runs; ++i) work();
  const double spent = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  return spent * 1e6 / runs;
}

}  // namespace

int main() {
  FrameCatcher catcher;
  TextScreen screen(catcher);
  draw_title_box(screen);
  const Frame title = catcher.frame;

  std::string out;
  DisplayState display;
  encode_frame(display, title, GlyphSet::utf8, out);
  const std::size_t whole_bytes = out.size();
  const std::size_t whole_least = least_for_whole_frame(title);
  const double whole_us = microseconds_per_run(2000, [&] {
    DisplayState fresh;
    out.clear();
    encode_frame(fresh, title, GlyphSet::utf8, out);
  });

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
  DisplayState shown;
  out.clear();
  encode_frame(shown, before, GlyphSet::utf8, out);
  const DisplayState ready = shown;
  out.clear();
  encode_frame(shown, after, GlyphSet::utf8, out);
  const std::size_t echo_bytes = out.size();
  const double echo_us = microseconds_per_run(20000, [&] {
    DisplayState again = ready;
    out.clear();
    encode_frame(again, after, GlyphSet::utf8, out);
  });

  const double ratio = static_cast<double>(whole_bytes) / static_cast<double>(whole_least);
  std::printf("whole title-box frame: %zu bytes, least %zu, ratio %.3f (target <= 1.25): %s\n",
              whole_bytes, whole_least, ratio, ratio <= 1.25 ? "met" : "MISSED");
  std::printf("whole title-box frame: %.1f us CPU per encode\n", whole_us);
  std::printf("one echoed character:  %zu bytes (target <= 16): %s\n", echo_bytes,
              echo_bytes <= 16 ? "met" : "MISSED");
  std::printf("one echoed character:  %.2f us CPU per encode\n", echo_us);
  return ratio <= 1.25 && echo_bytes <= 16 ? 0 : 1;
}
