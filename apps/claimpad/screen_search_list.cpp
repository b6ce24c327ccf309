// The search list: every billing file of the store, twenty to a page, one
// line each with its number and four of its stored texts, so the user can
// open one by number in the view. A billing file with a damaged amount is
// marked on its line, so the user finds it and can mend it in the view.
// Nothing is written here.

#include <algorithm>
#include <optional>
#include <string_view>

#include "claimpad/file_list.h"
#include "claimpad/steps.h"
#include "console/number_print.h"
#include "core/number_format.h"
#include "core/amount.h"
#include "store/billing_page.h"

namespace claimpad {

namespace {

constexpr std::string_view list_heading =
    "FILE  DATE       PATIENT     REASON                PROVIDER";
constexpr int first_rule_length = 73;
constexpr int later_rule_length = 71;
constexpr int page_size = 20;
constexpr std::string_view out_of_range = "NUMBER OUT OF RANGE. PLEASE TRY AGAIN.";
constexpr std::string_view more_or_menu = "L/LIST MORE FILES OR M/MAIN MENU ";
// The damaged mark stands after the provider, which ends in column 71.
constexpr int damaged_mark_column = 73;

struct Page {
  int first;
  int last;
};

// One line per billing file of the page, from one read of each part the
// page needs. The first file is listed even when the page is empty (an
// empty store shows number 1 with blank fields).
void list_page(Program& program, const Page& page) {
  TextScreen& screen = program.screen;
  BillingPage read;
  read.read(program.files, page.first, page.last);
  for (int n = read.first(); n <= read.last(); ++n) {
    screen.print_text("#");
    print_number(screen, n);
    screen.tab_to(7);
    screen.print_text(read.text(n, FieldKind::date));
    screen.tab_to(18);
    screen.print_text(read.text(n, FieldKind::patient));
    screen.tab_to(30);
    screen.print_text(read.text(n, FieldKind::reason));
    screen.tab_to(52);
    screen.print_text(read.text(n, FieldKind::provider));
    if (read.damaged(n)) {
      screen.tab_to(damaged_mark_column);
      screen.set_color(bar_red);
      screen.print_text(damaged_mark);
      screen.set_color(screen_blue);
    }
    screen.line_end();
  }
}

// Asks for a number of the page until one is given; 0 (Enter alone) means
// no choice. A number that single precision cannot hold is out of range.
float ask_file_number(Program& program, const Page& page) {
  TextScreen& screen = program.screen;
  while (true) {
    const std::optional<float> number = ask_listed_file_number(program);
    if (number && (*number == 0 || (*number >= page.first && *number <= page.last))) {
      return *number;
    }
    // The message stands where the entry left the cursor; on row 25 its
    // line end scrolls the screen, and the prompt comes back over it.
    screen.set_color(bar_red);
    screen.print_text(out_of_range);
    screen.line_end();
    screen.set_color(screen_blue);
  }
}

// True when the user asks for the next page; false for the main menu.
bool wants_next_page(Program& program, const Page& page) {
  TextScreen& screen = program.screen;
  while (true) {
    screen.set_color(bar_red);
    print_line_at(program, 24, 20, more_or_menu);
    screen.set_color(screen_blue);
    const KeyPress key = screen.read_key();
    if (page.last == program.billing_file_count) return false;
    if (key == 'm' || key == 'M') return false;
    if (key == 'l' || key == 'L') return true;
  }
}

}  // namespace

Step show_search_list(Program& program, const Step&) {
  show_list_heading(program, list_heading, first_rule_length);
  Page page{1, std::min(page_size, program.billing_file_count)};
  while (true) {
    list_page(program, page);
    const float number = ask_file_number(program, page);
    if (number != 0) return open_in_view(program, number);
    if (!wants_next_page(program, page)) return {StepKind::show_main_menu};
    show_list_heading(program, list_heading, later_rule_length);
    page.first += page_size;
    page.last = std::min(page.last + page_size, program.billing_file_count);
  }
}

}  // namespace claimpad
