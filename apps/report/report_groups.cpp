// By provider and by patient: one row per name, with the count of billing
// files, their charges, what was paid, their open balance (that of their
// open files, as everywhere) and what they come to in the end, credits
// included. Names are grouped as store/name_key.h says and shown as first
// met. Largest open balance first, ties by name; twenty rows a page, put in
// order as the pages are drawn (report_order.h); a total row ends the last
// page.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_figures.h"
#include "store/name_key.h"
#include "report/report_order.h"
#include "report/report_steps.h"
#include "report/report_tallies.h"

namespace claimpad::report {

namespace {

constexpr int page_size = 20;
// Five figures beside the name in 80 columns: the name keeps 18 of its 20
// bytes, and an amount drops its thousands commas where they do not fit
// (fitted_amount_cell).
constexpr int name_column = 1, name_width = 18;
constexpr int files_column = 19, files_width = 6;
constexpr int charges_column = 25, amount_width = 14;
constexpr int paid_column = 39;
constexpr int open_column = 53;
constexpr int net_column = 67;
static_assert(net_column + amount_width - 1 == screen_columns);

using Group = NameTotals;

// The groups met so far, found by their key through an open-addressing
// table of indices: one fixed-size entry per name and nothing more, so a
// store of 32767 different names stays small.
class GroupTable {
 public:
  // Room for `groups` names at once, the table too, so that it never has
  // to be built again on the way.
  void reserve(int groups) {
    groups_.reserve(static_cast<std::size_t>(groups));
    std::size_t slots = 64;
    while (slots < 2 * (static_cast<std::size_t>(groups) + 1)) slots *= 2;
    if (slots > slots_.size()) resize_slots(slots);
  }

  Group& find_or_add(const NameKey& key, std::string_view shown) {
    if ((groups_.size() + 1) * 2 > slots_.size()) grow();
    const std::uint32_t h = hash(key);
    std::size_t slot = h & (slots_.size() - 1);
    while (slots_[slot].index != 0) {
      // The hash first: another name is told apart without reading its group.
      if (slots_[slot].hash == h) {
        Group& group = groups_[slots_[slot].index - 1];
        if (group.key == key) return group;
      }
      slot = (slot + 1) & (slots_.size() - 1);
    }
    Group& group = groups_.emplace_back();
    group.key = key;
    group.shown.keep(shown);
    slots_[slot] = {h, static_cast<std::uint32_t>(groups_.size())};
    return group;
  }

  std::vector<Group> take() { return std::move(groups_); }
  bool empty() const { return groups_.empty(); }

 private:
  // One slot of the table: the hash of a group's key and its index + 1
  // into groups_ (0 for a free slot).
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t index = 0;
  };

  // The key's bytes as three words (the bytes after its length are 0),
  // each multiplied on its own and then mixed: a few steps side by side,
  // where a byte at a time took twenty multiplications in a row.
  static std::uint32_t hash(const NameKey& key) {
    std::uint64_t words[3] = {};
    static_assert(sizeof words >= sizeof key.bytes);
    std::memcpy(words, key.bytes.data(), key.bytes.size());
    std::uint64_t h = (words[0] * 0x9E3779B97F4A7C15u) ^ (words[1] * 0xC2B2AE3D27D4EB4Fu) ^
                      (words[2] * 0x165667B19E3779F9u);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9u;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
  }

  // Twice the slots.
  void grow() { resize_slots(std::max<std::size_t>(64, slots_.size() * 2)); }

  // `count` slots, each group moved by the hash its slot holds.
  void resize_slots(std::size_t count) {
    std::vector<Slot> old(count);
    old.swap(slots_);
    for (const Slot& moved : old) {
      if (moved.index == 0) continue;
      std::size_t slot = moved.hash & (slots_.size() - 1);
      while (slots_[slot].index != 0) slot = (slot + 1) & (slots_.size() - 1);
      slots_[slot] = moved;
    }
  }

  std::vector<Group> groups_;
  std::vector<Slot> slots_;
};

using Groups = PagedOrder<Group, ShownFirst>;

std::string heading(std::string_view name) {
  return HeadingRow()
      .left(1, name)
      .right(files_column, files_width, "FILES")
      .right(charges_column, amount_width, "CHARGES")
      .right(paid_column, amount_width, "PAID")
      .right(open_column, amount_width, "OPEN BALANCE")
      .right(net_column, amount_width, "NET")
      .text();
}

void show_figures(Program& program, int row, const Group& group) {
  print_at(program, row, files_column, count_cell(group.files, files_width));
  print_at(program, row, charges_column, fitted_amount_cell(group.charges, amount_width));
  print_at(program, row, paid_column, fitted_amount_cell(group.paid, amount_width));
  print_at(program, row, open_column, fitted_amount_cell(group.open, amount_width));
  print_at(program, row, net_column, fitted_amount_cell(group.net, amount_width));
}

void show_group(Program& program, int row, const Group& group) {
  const std::string_view shown = group.shown_name().substr(0, name_width);
  print_at(program, row, name_column, shown.empty() ? "(NO NAME)" : shown);
  show_figures(program, row, group);
}

Step show_groups(Program& program, std::string_view title, std::string_view column_name,
                 NameKind kind) {
  NameFigures figures = add_up_by_name(program, kind);
  const NameTotals total = figures.total;
  Groups groups(std::move(figures.names), page_size);
  const int rows = static_cast<int>(groups.size());
  // The total row takes the row after the last name, or a page of its own
  // when the last page is full; a store without names has none.
  const int shown_rows = rows == 0 ? 0 : rows + 1;
  Paging paging{0, page_size};
  while (true) {
    show_list_page(program, {title, heading(column_name), shown_rows, "NO BILLING FILES."},
                   paging, [&](int row, int i) {
                     if (i == rows) {
                       print_at(program, row, name_column, "TOTAL");
                       show_figures(program, row, total);
                     } else {
                       show_group(program, row, groups.at(static_cast<std::size_t>(i)));
                     }
                   });
    const KeyPress key = program.screen.read_key();
    if (turn_page(paging, shown_rows, key)) continue;
    if (const std::optional<Step> next = step_of_key(key)) return *next;
  }
}

}  // namespace

NameFigures add_up_by_name(Program& program, NameKind kind) {
  const FieldPlace name_place =
      place_of(kind == NameKind::provider ? FieldKind::provider : FieldKind::patient);
  GroupTable table;
  NameFigures result;
  NameTotals& total = result.total;
  scan_store(program, [&](const ScannedFile& scanned) {
    if (table.empty()) table.reserve(scanned.billing_file_count());
    const std::string_view name = scanned.text(name_place);
    Group& group = table.find_or_add(name_key(name), shown_name(name));
    const FileFigures& figures = scanned.figures();
    const Cents open = standing_of(figures) == Standing::open ? figures.open : 0;
    for (Group* into : {&group, &total}) {
      ++into->files;
      into->charges += figures.charges;
      into->paid += figures.paid();
      into->open += open;
      into->net += figures.open;
    }
  });
  result.names = table.take();
  return result;
}

Step show_by_provider(Program& program, const Step&) {
  return show_groups(program, "BY PROVIDER", "PROVIDER", NameKind::provider);
}

Step show_by_patient(Program& program, const Step&) {
  return show_groups(program, "BY PATIENT", "PATIENT", NameKind::patient);
}

}  // namespace claimpad::report
