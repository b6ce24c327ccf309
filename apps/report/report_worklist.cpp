// The worklist: which open billing files to chase today. First those whose
// follow-up date is today or earlier, most overdue first; then the open
// files without a follow-up date whose own date is more than 30 days old,
// oldest first; ties go by number. Each row shows the number, patient,
// provider, status, claim number, open balance, follow-up date and the
// days overdue (or the age). The store is read once when the screen is
// drawn; paging works on the rows kept from that pass.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar_date.h"
#include "report/report_figures.h"
#include "report/report_steps.h"
#include "report/report_tallies.h"
#include "store/billing_layout.h"
#include "store/follow_up.h"
#include "store/name_key.h"

namespace claimpad::report {

namespace {

constexpr int page_size = 20;
// An open file without a follow-up date is listed once it is older than this.
constexpr int days_before_listed = 30;

// Where each column stands and how wide it is.
constexpr int number_column = 1, number_width = 5;
constexpr int patient_column = 7, patient_width = 10;
constexpr int provider_column = 18, provider_width = 12;
constexpr int status_column = 31, status_width = 8;
constexpr int claim_column = 40, claim_width = 11;
constexpr int open_column = 52, open_width = 12;
constexpr int date_column = 65, date_width = 10;
// The days take five places, as the ages of the open items do: a bill of
// the early nineties is more than 9999 days old.
constexpr int days_column = 76, days_width = 5;
static_assert(days_column + days_width - 1 == screen_columns);

constexpr FieldPlace patient_place = place_of(FieldKind::patient);
constexpr FieldPlace provider_place = place_of(FieldKind::provider);
constexpr FieldPlace date_place = place_of(FieldKind::date);

std::string kept(std::string_view text) { return std::string(shown_name(text)); }

std::string cut(std::string_view text, int width) {
  return std::string(text.substr(0, static_cast<std::size_t>(width)));
}

std::string heading() {
  return HeadingRow()
      .right(number_column, number_width, "FILE")
      .left(patient_column, "PATIENT")
      .left(provider_column, "PROVIDER")
      .left(status_column, "STATUS")
      .left(claim_column, "CLAIM #")
      .right(open_column, open_width, "OPEN")
      .left(date_column, "FOLLOW-UP")
      .right(days_column, days_width, "DAYS")
      .text();
}

void show_item(Program& program, int row, const WorkItem& item) {
  print_at(program, row, number_column, count_cell(item.number, number_width));
  print_at(program, row, patient_column, cut(item.patient, patient_width));
  print_at(program, row, provider_column, cut(item.provider, provider_width));
  print_at(program, row, status_column, status_name(item.status));
  print_at(program, row, claim_column, cut(item.claim, claim_width));
  print_at(program, row, open_column, amount_cell(item.open, open_width));
  print_at(program, row, date_column, cut(item.follow_up_date, date_width));
  print_at(program, row, days_column, count_cell(item.days, days_width));
}

void show_page(Program& program, const std::vector<WorkItem>& items, const Paging& paging) {
  const auto due = std::count_if(items.begin(), items.end(),
                                 [](const WorkItem& item) { return item.group == WorkGroup::due; });
  const std::string title = "WORKLIST, " + std::to_string(due) + " DUE FOR FOLLOW-UP";
  show_list_page(program,
                 {title, heading(), static_cast<int>(items.size()),
                  "NO OPEN BILLING FILE IS DUE OR OVER 30 DAYS OLD.",
                  "   DAYS: OVERDUE, OR OLD WITHOUT A DATE"},
                 paging, [&](int row, int i) {
                   show_item(program, row, items[static_cast<std::size_t>(i)]);
                 });
}

}  // namespace

std::vector<WorkItem> collect_worklist(Program& program) {
  std::vector<WorkItem> items;
  const int today = day_number(program.today);
  scan_store(program, [&](const ScannedFile& scanned) {
    const FileFigures& figures = scanned.figures();
    if (standing_of(figures) != Standing::open) return;
    const std::string_view follow_up = scanned.follow_up();
    WorkItem item{WorkGroup::due, scanned.number(), 0, 0, figures.open, stored_status(follow_up),
                  {}, {}, {}, {}};
    if (const std::optional<CalendarDate> due = stored_follow_up_day(follow_up)) {
      item.day = day_number(*due);
      if (item.day > today) return;
      item.days = today - item.day;
      item.follow_up_date = kept(stored_follow_up_date(follow_up));
    } else {
      CalendarDate own;
      if (!read_typed_date(scanned.text(date_place), own)) return;
      item.group = WorkGroup::undated;
      item.day = day_number(own);
      item.days = age_in_days(own, program.today);
      if (item.days <= days_before_listed) return;
    }
    item.patient = kept(scanned.text(patient_place));
    item.provider = kept(scanned.text(provider_place));
    item.claim = kept(stored_claim_number(follow_up));
    items.push_back(std::move(item));
  });
  // Due files first; in both groups the earliest day first, which is the
  // most overdue or the oldest, and ties by number.
  std::sort(items.begin(), items.end(), [](const WorkItem& a, const WorkItem& b) {
    if (a.group != b.group) return a.group == WorkGroup::due;
    if (a.day != b.day) return a.day < b.day;
    return a.number < b.number;
  });
  return items;
}

bool due_for_follow_up(std::string_view follow_up_record, const CalendarDate& today) {
  if (follow_up_record.empty()) return false;  // a store without follow-up data
  const std::optional<CalendarDate> due = stored_follow_up_day(follow_up_record);
  return due && *due <= today;
}

Step show_worklist(Program& program, const Step&) {
  const std::vector<WorkItem> items = collect_worklist(program);
  Paging paging{0, page_size};
  const int rows = static_cast<int>(items.size());
  while (true) {
    show_page(program, items, paging);
    const KeyPress key = program.screen.read_key();
    if (turn_page(paging, rows, key)) continue;
    if (const std::optional<Step> next = step_of_key(key)) return *next;
  }
}

}  // namespace claimpad::report
