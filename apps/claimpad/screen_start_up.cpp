// The program's entry screen: DRIVE.DAT, the title box with the data-drive
// prompt, and the quit path.

#include <array>
#include <string_view>

#include "claimpad/steps.h"
#include "store/data_drive.h"
#include "store/drive_key.h"

namespace claimpad {

namespace {

// The lines of the title box, rows 9 to 13, each printed from column 19.
constexpr std::array<std::string_view, 5> title_lines = {
    "             CLAIMPAD  ",
    "     BY CLAIMPAD DEVELOPERS",
    "            VERSION 3.21    ",
    "        COPYRIGHT (C) 2026     ",
    "         DATA DRIVE  A/B/C ?  ",
};
static_assert(title_lines[0].size() == 23 && title_lines[1].size() == 27 &&
              title_lines[2].size() == 28 && title_lines[3].size() == 31 &&
              title_lines[4].size() == 30);

// The shadow first, then the box one row up and one column right over it, so
// only its left column and bottom row stay black.
void draw_title_box(TextScreen& screen) {
  screen.set_window(9, 18, 15, 51);
  screen.set_color(0, 0);
  screen.clear_window();
  screen.set_window(8, 19, 14, 52);
  screen.set_color(0, 4);
  screen.clear_window();
  screen.line_end();
  for (std::string_view line : title_lines) {
    screen.print_text(line);
    screen.line_end();
  }
}

}  // namespace

Step start_up(Program& program, const Step&) {
  program.screen.clear_window();
  program.drive_key = read_drive_file(program.file_system);
  if (!drive_prefix(program.drive_key).empty()) return {StepKind::open_billing_store};
  return {StepKind::ask_data_drive};
}

Step ask_data_drive(Program& program, const Step&) {
  TextScreen& screen = program.screen;
  program.store.close_all();
  screen.set_color(screen_blue);
  screen.clear_window();
  draw_title_box(screen);
  // The whole screen again; this homes the cursor, which is where it shows
  // if the program ends at the prompt.
  screen.set_window(1, 1, 25, 80);
  const KeyPress key = screen.read_key();
  if (key == key_esc) return {StepKind::end_program};
  // Stored before it is checked: a key that is no drive letter brings the
  // title box back now and at the next start.
  program.drive_key = key;
  write_drive_file(program.file_system, key);
  screen.set_window(1, 1, 25, 80);
  screen.set_color(screen_blue);
  screen.clear_window();
  screen.show_cursor(0);
  return {StepKind::open_billing_store};
}

Step quit_program(Program& program, const Step&) {
  TextScreen& screen = program.screen;
  screen.set_color(screen_blue);
  screen.clear_window();
  // A break that is still waiting must not turn the quit into anything else.
  screen.set_break_check(0);
  return {StepKind::end_program};
}

}  // namespace claimpad
