// Open items: one row per open billing file, twenty a page, with its
// number, date, patient, provider, charges, paid, open balance and age.
// Oldest first (files with no date last), or largest open balance first, or
// by number; ties go by number. The store is read once when the screen is
// drawn; paging and ordering work on the rows kept from that pass.

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/calendar_date.h"
#include "report/report_figures.h"
#include "report/report_shares.h"
#include "report/report_order.h"
#include "report/report_steps.h"
#include "report/report_tallies.h"
#include "store/billing_layout.h"

namespace claimpad::report {

namespace {

constexpr int page_size = 20;
constexpr int no_day = open_item_no_day;  // sorts a file with no date after every date

// Where each column stands and how wide it is.
constexpr int number_column = 1, number_width = 5;
constexpr int date_column = 7, date_width = 8;
constexpr int patient_column = 16, patient_width = 10;
constexpr int provider_column = 27, provider_width = 13;
constexpr int charges_column = 40, amount_width = 12;
constexpr int paid_column = 52;
constexpr int open_column = 64;
constexpr int age_column = 76, age_width = 5;
static_assert(age_column + age_width - 1 == screen_columns);

using Order = OpenOrder;

// Room for the index of every billing file, and above it for a sort key:
// an open balance of one file is below 2^40 cents (its nineteen amounts lie
// within the range every amount keeps).
constexpr int index_bits = 16;
static_assert(max_billing_files < (1 << index_bits));
constexpr Cents largest_open = Cents{1} << 40;

constexpr FieldPlace date_place = place_of(FieldKind::date);
constexpr FieldPlace patient_place = place_of(FieldKind::patient);
constexpr FieldPlace provider_place = place_of(FieldKind::provider);

template <std::size_t N>
void keep_text(std::array<char, N>& kept, std::string_view text) {
  kept.fill(' ');
  std::memcpy(kept.data(), text.data(), std::min(N, text.size()));
}

template <std::size_t N>
std::string_view text_of(const std::array<char, N>& kept, int width) {
  return {kept.data(), std::min(N, static_cast<std::size_t>(width))};
}

std::string heading() {
  return HeadingRow()
      .right(number_column, number_width, "FILE")
      .left(date_column, "DATE")
      .left(patient_column, "PATIENT")
      .left(provider_column, "PROVIDER")
      .right(charges_column, amount_width, "CHARGES")
      .right(paid_column, amount_width, "PAID")
      .right(open_column, amount_width, "OPEN")
      .right(age_column, age_width, "AGE")
      .text();
}

std::string age_text(const OpenItem& item, const CalendarDate& today) {
  const std::optional<int> age = open_item_age(item, today);
  return age ? std::to_string(*age) : "-";
}

void show_item(Program& program, int row, const OpenItem& item) {
  print_at(program, row, number_column, count_cell(item.number, number_width));
  print_at(program, row, date_column, text_of(item.date, date_width));
  print_at(program, row, patient_column, text_of(item.patient, patient_width));
  print_at(program, row, provider_column, text_of(item.provider, provider_width));
  print_at(program, row, charges_column, amount_cell(item.charges, amount_width));
  print_at(program, row, paid_column, amount_cell(item.paid, amount_width));
  print_at(program, row, open_column, amount_cell(item.open, amount_width));
  print_at(program, row, age_column, right_aligned(age_text(item, program.today), age_width));
}

std::string_view order_name(Order order) {
  switch (order) {
    case Order::oldest: return "OLDEST FIRST";
    case Order::largest: return "LARGEST FIRST";
    case Order::number: return "BY FILE #";
  }
  return "";
}

void show_page(Program& program, const std::vector<OpenItem>& items, OpenItemOrder& sorted,
               const Paging& paging, Order order) {
  const std::string title = "OPEN ITEMS, " + std::string(order_name(order));
  show_list_page(program,
                 {title, heading(), static_cast<int>(items.size()), "NO BILLING FILE IS OPEN.",
                  "   D/OLDEST L/LARGEST F/FILE #"},
                 paging, [&](int row, int i) {
                   show_item(program, row, open_item_at(items, sorted, static_cast<std::size_t>(i)));
                 });
}

}  // namespace

namespace {

// The open items of one share of the billing files (report_shares.h),
// written in place in one row of items for the whole store, from the
// place of the share's first billing file on: a share holds no more open
// files than billing files, so no share writes over the next one's, and
// merging moves the next share's items down behind these, in file order.
// One row, as one pass makes, and no second copy.
struct OpenItemsShare {
  OpenItem* items;
  std::size_t kept = 0;

  void add(const ScannedFile& scanned) {
    const FileFigures& figures = scanned.figures();
    if (standing_of(figures) != Standing::open) return;
    const std::string_view typed_date = scanned.text(date_place);
    CalendarDate date;
    const bool dated = read_typed_date(typed_date, date);
    OpenItem& item = items[kept++];
    item = {scanned.number(), dated ? day_number(date) : no_day, figures.charges,
            figures.paid(), figures.open, {}, {}, {}};
    keep_text(item.date, typed_date);
    keep_text(item.patient, scanned.text(patient_place));
    keep_text(item.provider, scanned.text(provider_place));
  }
  void add_damaged(int) {}
  void merge(OpenItemsShare&& later) {
    std::memmove(items + kept, later.items, later.kept * sizeof(OpenItem));
    kept += later.kept;
  }
};
static_assert(std::is_trivially_copyable_v<OpenItem>);

}  // namespace

std::vector<OpenItem> collect_open_items(Program& program) {
  std::vector<OpenItem> items;
  const OpenItemsShare all =
      tally_store<OpenItemsShare>(program, [&items](int count, int first) {
        if (items.empty()) items.resize(static_cast<std::size_t>(count));
        return OpenItemsShare{items.data() + first};
      });
  items.resize(all.kept);
  return items;
}

// The rows in the order asked for, as indices into the items (which are
// in file order). Each index is ordered with its key packed above it, so
// ties fall to the index, that is the number, and ordering moves eight
// bytes instead of a whole row; a page at a time (report_order.h).
OpenItemOrder order_open_items(const std::vector<OpenItem>& items, OpenOrder order,
                               std::size_t page_size) {
  std::vector<std::uint64_t> keys(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::uint64_t key = 0;
    switch (order) {
      // A day, made non-negative; no_day is above every date.
      case Order::oldest: key = static_cast<std::uint64_t>(static_cast<std::int64_t>(items[i].day) + INT_MAX); break;
      // The largest first: what it lacks of the largest possible balance.
      case Order::largest: key = static_cast<std::uint64_t>(largest_open - items[i].open); break;
      case Order::number: break;
    }
    keys[i] = key << index_bits | i;
  }
  return OpenItemOrder(std::move(keys), page_size);
}

const OpenItem& open_item_at(const std::vector<OpenItem>& items, OpenItemOrder& order,
                             std::size_t row) {
  return items[order.at(row) & ((std::uint64_t{1} << index_bits) - 1)];
}

std::optional<int> open_item_age(const OpenItem& item, const CalendarDate& today) {
  if (item.day == no_day) return std::nullopt;
  const int age = day_number(today) - item.day;
  return age > 0 ? age : 0;
}

Step show_open_items(Program& program, const Step&) {
  const std::vector<OpenItem> items = collect_open_items(program);
  Order order = Order::oldest;
  OpenItemOrder sorted = order_open_items(items, order, page_size);
  Paging paging{0, page_size};
  const int rows = static_cast<int>(items.size());
  while (true) {
    show_page(program, items, sorted, paging, order);
    const KeyPress key = program.screen.read_key();
    if (turn_page(paging, rows, key)) continue;
    std::optional<Order> reorder;
    if (key == 'd' || key == 'D') reorder = Order::oldest;
    if (key == 'l' || key == 'L') reorder = Order::largest;
    if (key == 'f' || key == 'F') reorder = Order::number;
    if (reorder) {
      order = *reorder;
      sorted = order_open_items(items, order, page_size);
      paging.page = 0;
      continue;
    }
    if (const std::optional<Step> next = step_of_key(key)) return *next;
  }
}

}  // namespace claimpad::report
