// Aging of the open files: how many and how much has been open for 0-30,
// 31-60, 61-90, 91-180 and over 180 days, and how much has no date, each
// with a bar of full blocks scaled to the largest balance.

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/calendar_date.h"
#include "report/report_aging_buckets.h"
#include "report/report_figures.h"
#include "report/report_shares.h"
#include "report/report_steps.h"
#include "report/report_tallies.h"

namespace claimpad::report {

namespace {

constexpr unsigned char full_block = 219;
constexpr int label_column = 3;
constexpr int files_column = 17, files_width = 6;
constexpr int balance_column = 23, balance_width = 19;
constexpr int bar_column = 44;
constexpr int longest_bar = screen_columns - bar_column;  // the last column stays free

constexpr FieldPlace date_place = place_of(FieldKind::date);

// Blocks in proportion to the largest balance, rounded; any balance at all
// gets one, so no open money is left without a bar.
int bar_length(Cents open, Cents largest) {
  if (open <= 0 || largest <= 0) return 0;
  const Cents blocks = (open * longest_bar + largest / 2) / largest;
  return blocks < 1 ? 1 : static_cast<int>(blocks);
}

}  // namespace

namespace {

// The aging of one share of the billing files (report_shares.h).
struct AgingShare {
  CalendarDate today;
  AgingFigures figures;

  void add(const ScannedFile& scanned) {
    add_to_aging(figures, scanned.figures(), scanned.text(date_place), today);
  }
  void add_damaged(int) {}
  void merge(AgingShare&& later) {
    for (std::size_t band = 0; band < figures.bands.size(); ++band) {
      figures.bands[band].files += later.figures.bands[band].files;
      figures.bands[band].open += later.figures.bands[band].open;
    }
  }
};

}  // namespace

void add_to_aging(AgingFigures& aging, const FileFigures& figures, std::string_view typed_date,
                  const CalendarDate& today) {
  if (standing_of(figures) != Standing::open) return;
  AgingTally& tally = aging.bands[static_cast<std::size_t>(aging_bucket_of(typed_date, today))];
  ++tally.files;
  tally.open += figures.open;
}

AgingFigures add_up_aging(Program& program) {
  AgingFigures figures =
      tally_store<AgingShare>(program, [&](int, int) { return AgingShare{program.today, {}}; }).figures;
  for (const AgingTally& tally : figures.bands) {
    figures.total.files += tally.files;
    figures.total.open += tally.open;
  }
  return figures;
}

Step show_aging(Program& program, const Step&) {
  const AgingFigures figures = add_up_aging(program);
  const auto& tallies = figures.bands;
  draw_frame(program, "AGING OF THE OPEN FILES");
  print_at(program, 3, files_column, right_aligned("FILES", files_width));
  print_at(program, 3, balance_column, right_aligned("OPEN BALANCE", balance_width));
  Cents largest = 0;
  for (const AgingTally& tally : tallies) largest = std::max(largest, tally.open);
  const AgingTally& total = figures.total;
  TextScreen& screen = program.screen;
  for (std::size_t i = 0; i < aging_buckets.size(); ++i) {
    const int row = 5 + 2 * static_cast<int>(i);
    print_at(program, row, label_column, aging_buckets[i].label);
    print_at(program, row, files_column, count_cell(tallies[i].files, files_width));
    print_at(program, row, balance_column, amount_cell(tallies[i].open, balance_width));
    screen.move_cursor(row, bar_column);
    for (int block = bar_length(tallies[i].open, largest); block > 0; --block) {
      screen.put_char(full_block);
    }
  }
  print_at(program, 18, label_column, "TOTAL");
  print_at(program, 18, files_column, count_cell(total.files, files_width));
  print_at(program, 18, balance_column, amount_cell(total.open, balance_width));
  return wait_for_report_key(program);
}

}  // namespace claimpad::report
