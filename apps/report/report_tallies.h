// The figures of every report, each made by one pass over the store
// (report_figures.h, or in shares, report_shares.h): what a screen draws and what `tallyrun --print`
// prints come from the same function, so the two can never differ.
//
// Each function is defined beside the screen that draws its figures
// (report_summary.cpp, report_groups.cpp, report_open_items.cpp,
// report_aging.cpp, report_years.cpp, report_worklist.cpp).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cents.h"
#include "report/report_aging_buckets.h"
#include "report/report_order.h"
#include "report/report_program.h"
#include "store/file_figures.h"
#include "store/follow_up.h"
#include "store/name_key.h"

namespace claimpad::report {

// The summary. The open balance is that of the open files; the credits are
// the balances below zero, added up (so never above zero); what is owed in
// the end is both together, which is the charges less every payment.
struct SummaryFigures {
  int billing_files = 0;
  Cents charges = 0;
  Cents insurance = 0;
  Cents own = 0;
  Cents open_balance = 0;
  Cents credits = 0;
  int open_files = 0;
  int settled_files = 0;
  int files_in_credit = 0;
  int due_for_follow_up = 0;  // open files whose follow-up date is today or earlier
  std::vector<int> damaged_numbers;  // every damaged record's number, in file order

  Cents net_owed() const { return open_balance + credits; }
  int damaged() const { return static_cast<int>(damaged_numbers.size()); }
};
SummaryFigures add_up_summary(Program& program);
// One counted billing file added into a summary: all but the count due for
// follow-up, which needs today and the file's follow-up data.
void add_to_summary(SummaryFigures& summary, const FileFigures& figures);

// A name as first met, its first `longest_name` bytes held in place, so
// that a list of many names makes no allocation per name.
struct ShownName {
  std::array<char, longest_name> bytes{};
  std::uint8_t length = 0;

  void keep(std::string_view name) {
    length = static_cast<std::uint8_t>(std::min(name.size(), bytes.size()));
    std::copy_n(name.data(), length, bytes.data());
  }
  std::string_view text() const { return {bytes.data(), length}; }
};

// By provider or by patient: one entry per name (names alike without case
// and blanks are one, shown as first met). `open` is the balance of the
// name's open files, `net` that of all of them, credits included, which is
// the charges less what was paid: a store holds one entry per name, so
// what was paid is not held as well.
struct NameTotals {
  NameKey key;
  ShownName shown;
  int files = 0;
  Cents charges = 0;
  Cents open = 0;
  Cents net = 0;

  std::string_view shown_name() const { return shown.text(); }
  Cents paid() const { return charges - net; }
};

// The order the names are shown in: largest open balance first, ties by
// name (no two entries have one name).
struct ShownFirst {
  bool operator()(const NameTotals& a, const NameTotals& b) const {
    if (a.open != b.open) return a.open > b.open;
    return a.key < b.key;
  }
};

enum class NameKind { provider, patient };

struct NameFigures {
  std::vector<NameTotals> names;  // in the order first met
  NameTotals total;               // every name's figures added up (no name)
};
NameFigures add_up_by_name(Program& program, NameKind kind);

// Open items: one per open billing file, in file order, with what its row
// shows.
struct OpenItem {
  int number;
  int day;  // day_number of the date, or open_item_no_day
  Cents charges;
  Cents paid;
  Cents open;
  std::array<char, 9> date;
  std::array<char, 10> patient;
  std::array<char, longest_name> provider;
};
inline constexpr int open_item_no_day = 0x7FFFFFFF;  // after every date

enum class OpenOrder { oldest, largest, number };

std::vector<OpenItem> collect_open_items(Program& program);
// The items in the order asked for, as indices packed with their keys
// (open_item_at reads one); put in order `page_size` rows at a time.
using OpenItemOrder = PagedOrder<std::uint64_t>;
OpenItemOrder order_open_items(const std::vector<OpenItem>& items, OpenOrder order,
                               std::size_t page_size);
const OpenItem& open_item_at(const std::vector<OpenItem>& items, OpenItemOrder& order,
                             std::size_t row);
// Days since the item's date (0 for a date after today), or nothing for an
// item with no date.
std::optional<int> open_item_age(const OpenItem& item, const CalendarDate& today);

// Aging of the open files: how many and how much, per age bucket
// (report_aging_buckets.h).
struct AgingTally {
  int files = 0;
  Cents open = 0;
};
struct AgingFigures {
  std::array<AgingTally, aging_buckets.size()> bands{};
  AgingTally total;
};
AgingFigures add_up_aging(Program& program);
// One counted billing file, with its typed date, added into its age
// bucket when it is open (the total aside).
void add_to_aging(AgingFigures& aging, const FileFigures& figures, std::string_view typed_date,
                  const CalendarDate& today);

// By year of the payment date: the insurance and own payments of the
// payment lines that paid anything, per calendar year, newest first, then
// the lines whose date is no date.
struct YearTotals {
  std::optional<int> year;  // nothing for the lines with no date
  Cents insurance = 0;
  Cents own = 0;

  Cents paid() const { return insurance + own; }
};
std::vector<YearTotals> add_up_years(Program& program);

// The same per patient within each year: the years in the same order, each
// with its patients (by name, alike names one, shown as first met) and
// their total, which is that year's row of add_up_years.
struct PatientPayments {
  NameKey key;
  ShownName shown;
  Cents insurance = 0;
  Cents own = 0;

  std::string_view shown_name() const { return shown.text(); }
  Cents paid() const { return insurance + own; }
};
struct YearOfPatients {
  YearTotals total;
  std::vector<PatientPayments> patients;
};
std::vector<YearOfPatients> add_up_years_by_patient(Program& program);

// The worklist: the open files due for follow-up (their follow-up date
// today or earlier), most overdue first, then the open files without a
// follow-up date more than 30 days old, oldest first; ties by number.
enum class WorkGroup { due, undated };
struct WorkItem {
  WorkGroup group;
  int number;
  int day;   // the follow-up date (due) or the file's own date (undated), as a day number
  int days;  // overdue, or old
  Cents open;
  FollowUpStatus status;
  std::string patient;  // the texts without their outer blanks
  std::string provider;
  std::string claim;
  std::string follow_up_date;
};
std::vector<WorkItem> collect_worklist(Program& program);

}  // namespace claimpad::report
