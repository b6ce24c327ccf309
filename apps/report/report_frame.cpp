// What every report screen shares: the frame of title bar and key bar, the
// keys that lead from screen to screen, number cells and paging.

#include <string>
#include <string_view>

#include "report/report_steps.h"

namespace claimpad::report {

namespace {

constexpr std::string_view title_start = " REPORTS - ";
constexpr std::string_view key_bar =
    " S/SUMMARY O/OPEN P/PROVIDER A/PATIENT G/AGING Y/YEAR W/WORKLIST E/EXPORT M/BACK";
// Keeps padded() from cutting keys off the bar.
static_assert(key_bar.size() <= screen_columns);

// Cuts a longer text as well as filling a shorter one.
std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

}  // namespace

void print_at(Program& program, int row, int column, std::string_view text) {
  program.screen.move_cursor(row, column);
  program.screen.print_text(text);
}

// Cuts the text every 75 characters, even inside a word, and drops whatever would reach the note
// row. Returns the row after the last one printed: 160 characters from row 5 take rows 5 to 7 and
// give 8, if the note row lies below them.
int print_wrapped(Program& program, int row, std::string_view text) {
  constexpr std::size_t width = screen_columns - 5;
  for (std::size_t at = 0; at < text.size() && row < note_row; at += width, ++row) {
    print_at(program, row, 5, text.substr(at, width));
  }
  return row;
}

void draw_frame(Program& program, std::string_view title) {
  TextScreen& screen = program.screen;
  screen.set_window(1, 1, screen_rows, screen_columns);
  screen.show_cursor(0);
  screen.set_color(screen_blue);
  screen.clear_window();
  screen.set_color(bar_red);
  const std::string as_of = "AS OF " + us_text(program.today) + " ";
  std::string bar = padded(std::string(title_start) + std::string(title), screen_columns);
  // The date overwrites the bar's right end, so the width stays the same and a long title loses
  // its tail.
  bar.replace(screen_columns - as_of.size(), as_of.size(), as_of);
  print_at(program, title_row, 1, bar);
  print_at(program, key_bar_row, 1, padded(std::string(key_bar), screen_columns));
  screen.set_color(screen_blue);
}

void show_note(Program& program, std::string_view text) {
  program.screen.set_color(screen_blue);
  // Padding to the full width wipes what is left of a longer note shown before.
  print_at(program, note_row, 1, padded(std::string(text.substr(0, screen_columns)), screen_columns));
}

// No step for an unknown key, so a caller can ignore it and read the next one.
std::optional<Step> step_of_key(KeyPress key) {
  switch (key) {
    case 's': case 'S': return Step{StepKind::show_summary};
    case 'o': case 'O': return Step{StepKind::show_open_items};
    case 'p': case 'P': return Step{StepKind::show_by_provider};
    case 'a': case 'A': return Step{StepKind::show_by_patient};
    case 'g': case 'G': return Step{StepKind::show_aging};
    case 'y': case 'Y': return Step{StepKind::show_by_year};
    case 'w': case 'W': return Step{StepKind::show_worklist};
    case 'e': case 'E': return Step{StepKind::run_export};
    case 'm': case 'M': case key_esc: return Step{StepKind::hand_back};
    default: return std::nullopt;
  }
}

Step wait_for_report_key(Program& program) {
  while (true) {
    if (const std::optional<Step> next = step_of_key(program.screen.read_key())) return *next;
  }
}

// A text too wide becomes all '%', never a shortened number that could pass for a real one: 1234
// is "  1234" at width 6 and "%%%" at width 3.
std::string right_aligned(std::string_view text, int width) {
  const auto room = static_cast<std::size_t>(width);
  if (text.size() > room) return std::string(room, '%');
  return std::string(room - text.size(), ' ') + std::string(text);
}

std::string amount_cell(Cents cents, int width) {
  return right_aligned(cents_text(cents, true), width);
}

std::string fitted_amount_cell(Cents cents, int width) {
  // One column is held back so that neighbouring amounts do not touch. At width 14, a 14-character
  // text with two commas is too long for the 13 left, but without them its 12 fit.
  const auto room = static_cast<std::size_t>(width - 1);
  std::string text = cents_text(cents, true);
  if (text.size() > room) text = cents_text(cents, false);
  return text.size() > room ? std::string(static_cast<std::size_t>(width), '%')
                            : right_aligned(text, width);
}

std::string count_cell(long long count, int width) {
  return right_aligned(std::to_string(count), width);
}

HeadingRow& HeadingRow::left(int column, std::string_view name) {
  row_.replace(static_cast<std::size_t>(column - 1), name.size(), name);
  return *this;
}

HeadingRow& HeadingRow::right(int column, int width, std::string_view name) {
  // "FILES" at column 19 with width 6 starts at 19 + 6 - 5 = 20 and ends at 24, above the last
  // digit of its cells.
  return left(column + width - static_cast<int>(name.size()), name);
}

// Also true when the first or last page cannot be left, because the key is still a paging key and
// needs no other handling. Pages count from 0, so three pages run from 0 to 2.
bool turn_page(Paging& paging, int rows, KeyPress key) {
  if (key == 'n' || key == 'N') {
    if (paging.page + 1 < paging.pages(rows)) ++paging.page;
    return true;
  }
  if (key == 'b' || key == 'B') {
    if (paging.page > 0) --paging.page;
    return true;
  }
  return false;
}

std::string page_note(const Paging& paging, int rows) {
  return "PAGE " + std::to_string(paging.page + 1) + " OF " + std::to_string(paging.pages(rows)) +
         "  N/NEXT PAGE  B/BACK A PAGE";
}

}  // namespace claimpad::report
