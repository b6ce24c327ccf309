// Every screen routine of the report program, one step of the loop in
// report_flow.h each, and the small routines the screens share. A new
// screen is one file (report_*.cpp), one StepKind and one row of the table
// in report_flow.cpp.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "console/text_screen.h"
#include "core/cents.h"
#include "report/report_flow.h"
#include "report/report_program.h"

namespace claimpad::report {

// The start-up (DRIVE.DAT) and the screen that shows a failure
// (report_start.cpp).
Step start_up(Program& program, const Step& step);
Step show_failure(Program& program, const Step& step);

// One file each: report_summary.cpp, report_open_items.cpp,
// report_groups.cpp (provider and patient), report_aging.cpp,
// report_years.cpp, report_worklist.cpp, report_export.cpp.
Step show_summary(Program& program, const Step& step);
Step show_open_items(Program& program, const Step& step);
Step show_by_provider(Program& program, const Step& step);
Step show_by_patient(Program& program, const Step& step);
Step show_aging(Program& program, const Step& step);
Step show_by_year(Program& program, const Step& step);
Step show_worklist(Program& program, const Step& step);

// Whether an open billing file with this record of follow-up data
// (store/follow_up.h) is due for follow-up: its follow-up date is today or
// earlier (report_worklist.cpp).
bool due_for_follow_up(std::string_view follow_up_record, const CalendarDate& today);
Step run_export(Program& program, const Step& step);

// The rows every screen shares: the title bar, the note row above the key
// bar (a screen's own keys, or a message), and the key bar.
inline constexpr int title_row = 1;
inline constexpr int note_row = 23;
inline constexpr int key_bar_row = 24;

// Clears the screen blue, then the title bar ("REPORTS - " and the title,
// and today's date) and the key bar.
void draw_frame(Program& program, std::string_view title);
// The note row, blanked and then the text, in the screen colour.
void show_note(Program& program, std::string_view text);
// Cursor to a screen position, then print (without a line end).
void print_at(Program& program, int row, int column, std::string_view text);
// A long text over as many rows from `row` as it takes, from column 5, up
// to the note row; returns the row after it.
int print_wrapped(Program& program, int row, std::string_view text);

// The step a report key leads to (either case), or nothing for any other.
std::optional<Step> step_of_key(KeyPress key);
// Waits until a report key is pressed and returns its step.
Step wait_for_report_key(Program& program);

// A text right-aligned in a field of `width`; a text that does not fit fills
// the field with overflow marks, as the main program's masks do.
std::string right_aligned(std::string_view text, int width);
// An amount with two decimals and thousands commas, right-aligned.
std::string amount_cell(Cents cents, int width);
std::string count_cell(long long count, int width);
// An amount in a narrow column: with thousands commas when they fit with a
// blank before the figure, else without them, else overflow marks.
std::string fitted_amount_cell(Cents cents, int width);

// A row of column names over a list, as wide as the screen: a text's name
// from its column's left edge, a number's up to its right edge.
class HeadingRow {
 public:
  HeadingRow() : row_(screen_columns, ' ') {}
  HeadingRow& left(int column, std::string_view name);
  HeadingRow& right(int column, int width, std::string_view name);
  const std::string& text() const { return row_; }

 private:
  std::string row_;
};

// Pages of a list: `page` 0-based, `size` rows a page.
struct Paging {
  int page = 0;
  int size = 20;
  int pages(int rows) const { return rows == 0 ? 1 : (rows + size - 1) / size; }
  int first(int rows) const { return std::min(page * size, rows); }
  int last(int rows) const { return std::min(first(rows) + size, rows); }
};
// N goes a page forward and B one back, as far as there are pages; true
// when the key was one of them.
bool turn_page(Paging& paging, int rows, KeyPress key);
// "PAGE 2 OF 5  N/NEXT PAGE  B/BACK A PAGE"
std::string page_note(const Paging& paging, int rows);

// A page of a list as every list screen shows it: the frame with its title,
// the heading row on row 2, the page's rows from row 3 (for a list of none,
// the line that says so on row 4, from column 5), and the page note with
// the screen's own keys after it.
inline constexpr int list_first_row = 3;
struct ListPage {
  std::string_view title;
  std::string_view heading;
  int rows;
  std::string_view nothing;
  std::string_view keys = "";
};
// show_row(screen_row, index) prints the row of the list's index.
template <typename ShowRow>
void show_list_page(Program& program, const ListPage& page, const Paging& paging,
                    ShowRow&& show_row) {
  draw_frame(program, page.title);
  print_at(program, 2, 1, page.heading);
  if (page.rows == 0) print_at(program, list_first_row + 1, 5, page.nothing);
  const int first = paging.first(page.rows);
  for (int i = first; i < paging.last(page.rows); ++i) show_row(list_first_row + i - first, i);
  show_note(program, page_note(paging, page.rows) + std::string(page.keys));
}

}  // namespace claimpad::report
