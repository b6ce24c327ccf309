// The hub of the program: opening the billing store on the chosen drive, the
// main menu box, the count of billing files and the dispatch of one key.

#include <string_view>

#include "claimpad/steps.h"
#include "store/drive_key.h"

namespace claimpad {

namespace {

constexpr std::string_view count_label = "NUMBER OF FILES:  ";

// One print of the menu box: where, in which colours, what; each is followed
// by a line end. The box is black on red over rows 7-11, columns 7-72; the
// shadow the black column 6 on rows 8-12 and row 12 on columns 6-71.
struct MenuPrint {
  int row;
  int column;
  ScreenColor color;
  std::string_view text;
};

constexpr ScreenColor box_color{0, 4};
constexpr ScreenColor shadow_color{0, 0};
constexpr std::string_view blanks_66 =
    "                                                                  ";
constexpr std::string_view blanks_67 =
    "                                                                   ";

constexpr MenuPrint menu_prints[] = {
    {7, 7, box_color, blanks_66},
    {8, 6, shadow_color, " "},
    {8, 7, box_color, "                     MEDICAL BILLING TRACKER                      "},
    {9, 6, shadow_color, " "},
    {9, 7, box_color, "                   N/NEW   V/VIEW-EDIT   Q/QUIT                   "},
    {10, 6, shadow_color, " "},
    {10, 7, box_color, "         C/CHANGE DRIVES   F/FIND   R/REPORTS   S/SEARCH          "},
    {11, 6, box_color, blanks_67},
    {11, 6, shadow_color, " "},
    {12, 6, shadow_color, blanks_66},
};
static_assert(blanks_66.size() == 66 && blanks_67.size() == 67);
static_assert(menu_prints[2].text.size() == 66 && menu_prints[4].text.size() == 66 &&
              menu_prints[6].text.size() == 66);

}  // namespace

Step open_billing_store(Program& program, const Step&) {
  program.store.close_all();
  const std::string_view prefix = drive_prefix(program.drive_key);
  if (prefix.empty()) return {StepKind::ask_data_drive};
  program.store.open(prefix);
  return {StepKind::show_main_menu};
}

Step show_main_menu(Program& program, const Step&) {
  TextScreen& screen = program.screen;
  screen.set_color(screen_blue);
  screen.set_window(1, 1, 25, 80);
  screen.clear_window();
  for (const MenuPrint& print : menu_prints) {
    screen.set_color(print.color);
    print_line_at(program, print.row, print.column, print.text);
  }
  screen.set_color(screen_blue);
  return {StepKind::main_menu_wait};
}

Step main_menu_wait(Program& program, const Step&) {
  TextScreen& screen = program.screen;
  // Counted afresh at every wait: the count is only ever taken here.
  program.billing_file_count = program.store.count_billing_files();
  print_at(program, 24, 55, count_label);
  screen.print_integer(static_cast<std::int16_t>(program.billing_file_count));
  screen.line_end();
  switch (screen.read_key()) {
    case key_esc: case 'q': case 'Q':
      program.store.close_all();
      return {StepKind::quit_program};
    case 'r': case 'R':
      // The hand-off closes the files itself, before it looks for the program.
      return {StepKind::hand_off};
    case 'n': case 'N': return {StepKind::enter_new_billing_file};
    case 'v': case 'V': return {StepKind::view_billing_file};
    case 's': case 'S': return {StepKind::show_search_list};
    case 'f': case 'F': return {StepKind::show_find};
    case 'c': case 'C': return {StepKind::ask_data_drive};
    default: return {StepKind::main_menu_wait};
  }
}

}  // namespace claimpad
