// By provider and by patient: one row per name, with the count of billing
// files, their charges, what was paid and their open balance (that of their
// open files, as everywhere). Names are grouped as report_names.h says and
// shown as first met. Largest open balance first, ties by name; twenty rows
// a page, put in order as the pages are drawn (report_order.h).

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

namespace claimpad::report {

namespace {

constexpr int first_row = 3;
constexpr int page_size = 20;
constexpr int name_column = 1, name_width = 20;
constexpr int files_column = 21, files_width = 6;
constexpr int charges_column = 27, amount_width = 18;
constexpr int paid_column = 45;
constexpr int open_column = 63;
static_assert(open_column + amount_width - 1 == screen_columns);

struct Group {
  NameKey key;
  std::array<char, longest_name> shown{};
  std::uint8_t shown_length = 0;
  int files = 0;
  Cents charges = 0;
  Cents paid = 0;
  Cents open = 0;
};

// The groups met so far, found by their key through an open-addressing
// table of indices: one fixed-size entry per name and nothing more, so a
// store of 32767 different names stays small.
class GroupTable {
 public:
  void reserve(int groups) { groups_.reserve(static_cast<std::size_t>(groups)); }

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
    group.shown_length = static_cast<std::uint8_t>(std::min(shown.size(), group.shown.size()));
    std::memcpy(group.shown.data(), shown.data(), group.shown_length);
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

  // Twice the slots, each group moved by the hash its slot holds.
  void grow() {
    std::vector<Slot> old(std::max<std::size_t>(64, slots_.size() * 2));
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

// The order the groups are shown in: largest open balance first, ties by
// name (no two groups have one name).
struct ShownFirst {
  bool operator()(const Group& a, const Group& b) const {
    if (a.open != b.open) return a.open > b.open;
    return a.key < b.key;
  }
};
using Groups = PagedOrder<Group, ShownFirst>;

Groups collect(Program& program, const FieldPlace& name_place) {
  GroupTable table;
  scan_store(program, [&table, &name_place](const ScannedFile& scanned) {
    if (table.empty()) table.reserve(scanned.billing_file_count());
    const std::string_view name = scanned.text(name_place);
    Group& group = table.find_or_add(name_key(name), shown_name(name));
    const FileFigures& figures = scanned.figures();
    ++group.files;
    group.charges += figures.charges;
    group.paid += figures.paid();
    if (standing_of(figures) == Standing::open) group.open += figures.open;
  });
  return Groups(table.take(), page_size);
}

std::string heading(std::string_view name) {
  std::string row(screen_columns, ' ');
  const auto right = [&row](int column, int width, std::string_view label) {
    row.replace(static_cast<std::size_t>(column + width - 1) - label.size(), label.size(), label);
  };
  row.replace(0, name.size(), name);
  right(files_column, files_width, "FILES");
  right(charges_column, amount_width, "CHARGES");
  right(paid_column, amount_width, "PAID");
  right(open_column, amount_width, "OPEN BALANCE");
  return row;
}

void show_group(Program& program, int row, const Group& group) {
  const std::string_view shown(group.shown.data(), group.shown_length);
  print_at(program, row, name_column, shown.empty() ? "(NO NAME)" : shown);
  print_at(program, row, files_column, count_cell(group.files, files_width));
  print_at(program, row, charges_column, amount_cell(group.charges, amount_width));
  print_at(program, row, paid_column, amount_cell(group.paid, amount_width));
  print_at(program, row, open_column, amount_cell(group.open, amount_width));
}

Step show_groups(Program& program, std::string_view title, std::string_view column_name,
                 const FieldPlace& name_place) {
  Groups groups = collect(program, name_place);
  const int rows = static_cast<int>(groups.size());
  Paging paging{0, page_size};
  while (true) {
    draw_frame(program, title);
    print_at(program, 2, 1, heading(column_name));
    if (rows == 0) print_at(program, first_row + 1, 5, "NO BILLING FILES.");
    for (int i = paging.first(rows); i < paging.last(rows); ++i) {
      show_group(program, first_row + i - paging.first(rows),
                 groups.at(static_cast<std::size_t>(i)));
    }
    show_note(program, page_note(paging, rows));
    const KeyPress key = program.screen.read_key();
    if (turn_page(paging, rows, key)) continue;
    if (const std::optional<Step> next = step_of_key(key)) return *next;
  }
}

}  // namespace

Step show_by_provider(Program& program, const Step&) {
  return show_groups(program, "BY PROVIDER", "PROVIDER", place_of(FieldKind::provider));
}

Step show_by_patient(Program& program, const Step&) {
  return show_groups(program, "BY PATIENT", "PATIENT", place_of(FieldKind::patient));
}

}  // namespace claimpad::report
