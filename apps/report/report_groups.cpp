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
#include "report/report_shares.h"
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

// One row's figures added into another's (or into the total row).
void add_group(Group& into, const Group& row) {
  into.files += row.files;
  into.charges += row.charges;
  into.open += row.open;
  into.net += row.net;
}

// The hash of a name's key: its bytes as three words (the bytes after its
// length are 0), each multiplied on its own and then mixed, a few steps
// side by side, where a byte at a time took twenty multiplications in a
// row.
std::uint32_t name_hash(const NameKey& key) {
  std::uint64_t words[3] = {};
  static_assert(sizeof words >= sizeof key.bytes);
  std::memcpy(words, key.bytes.data(), key.bytes.size());
  std::uint64_t h = (words[0] * 0x9E3779B97F4A7C15u) ^ (words[1] * 0xC2B2AE3D27D4EB4Fu) ^
                    (words[2] * 0x165667B19E3779F9u);
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9u;
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// One share of the names (report_shares.h): a row of its own for every
// counted billing file, key, shown name and the key's hash made there, on
// the share's thread. The rows and hashes are written in place in one row
// each for the whole store, from the place of the share's first billing
// file on, so no share writes over the next one's; merging only notes where
// each share's rows lie, and fold_alike_names then folds the rows of alike
// names into one, in file order, without a second copy.
struct NamesShare {
  struct Piece {
    Group* rows = nullptr;
    std::uint32_t* hashes = nullptr;
    std::size_t kept = 0;
  };
  FieldPlace name_place;
  std::array<Piece, most_shares> pieces{};
  std::size_t piece_count = 1;
  Group total;

  void add(const ScannedFile& scanned) {
    const std::string_view name = scanned.text(name_place);
    Piece& own = pieces[0];
    Group& row = own.rows[own.kept];
    row.key = name_key(name);
    own.hashes[own.kept++] = name_hash(row.key);
    row.shown.keep(shown_name(name));
    const FileFigures& figures = scanned.figures();
    row.files = 1;
    row.charges = figures.charges;
    row.open = standing_of(figures) == Standing::open ? figures.open : 0;
    row.net = figures.open;
    add_group(total, row);
  }
  void add_damaged(int) {}
  void merge(NamesShare&& later) {
    for (std::size_t p = 0; p < later.piece_count; ++p) pieces[piece_count++] = later.pieces[p];
    add_group(total, later.total);
  }
};

// Where each name's row is among the folded rows, found by its key through
// an open-addressing table of indices, made once at twice the most names a
// pass can meet, so it never grows.
class NameIndex {
 public:
  explicit NameIndex(std::size_t most_names) {
    std::size_t count = 64;
    while (count < 2 * (most_names + 1)) count *= 2;
    slots_.resize(count);
  }

  // Asks for the slot of a hash ahead of its lookup: the table is larger
  // than the nearest cache, and a lookup that waits for it takes most of
  // the time of a name.
  void prefetch(std::uint32_t hash) const { __builtin_prefetch(&slots_[hash & mask()]); }

  // The index among `rows` of the row of the name of `row`, whose key's
  // hash is `hash`, or, when there is none yet, `added`, kept from now on
  // as that name's.
  std::uint32_t find_or_add(const Group* rows, const Group& row, std::uint32_t hash,
                            std::uint32_t added) {
    const auto tag = static_cast<std::uint16_t>(hash >> 16);
    std::size_t slot = hash & mask();
    while (slots_[slot].index != 0) {
      // The tag first: another name is told apart without reading either
      // row, which another core wrote.
      if (slots_[slot].tag == tag && rows[slots_[slot].index - 1].key == row.key) {
        return slots_[slot].index - 1u;
      }
      slot = (slot + 1) & mask();
    }
    slots_[slot] = {tag, static_cast<std::uint16_t>(added + 1)};
    return added;
  }

 private:
  // One slot: the high half of the hash of a name's key (its low half
  // chose the slot) and its row's index + 1 (0 for a free slot); a store's
  // names fit in 16 bits, and the table in half the memory.
  struct Slot {
    std::uint16_t tag = 0;
    std::uint16_t index = 0;
  };
  static_assert(max_billing_files < 0xFFFF);

  std::size_t mask() const { return slots_.size() - 1; }

  std::vector<Slot> slots_;
};

// The rows of every share folded, alike names into the row of the first
// met, from `into` on (where the first share's rows begin, so every row is
// written at or before its own place and read before it is written over):
// one row per name, in the order first met. Gives the count of names.
std::size_t fold_alike_names(const NamesShare& all, Group* into, std::size_t most_names) {
  NameIndex index(most_names);
  // How far ahead a row's slot is asked for.
  constexpr std::size_t ahead = 16;
  std::uint32_t names = 0;
  for (std::size_t p = 0; p < all.piece_count; ++p) {
    const NamesShare::Piece& piece = all.pieces[p];
    for (std::size_t i = 0; i < std::min(ahead, piece.kept); ++i) index.prefetch(piece.hashes[i]);
    for (std::size_t i = 0; i < piece.kept; ++i) {
      if (i + ahead < piece.kept) index.prefetch(piece.hashes[i + ahead]);
      const Group& row = piece.rows[i];
      const std::uint32_t at = index.find_or_add(into, row, piece.hashes[i], names);
      if (at != names) {
        add_group(into[at], row);
        continue;
      }
      if (&into[names] != &row) into[names] = row;
      ++names;
    }
  }
  return names;
}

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
  print_at(program, row, paid_column, fitted_amount_cell(group.paid(), amount_width));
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
  NameFigures result;
  std::vector<Group>& rows = result.names;
  std::vector<std::uint32_t> hashes;
  const NamesShare all = tally_store<NamesShare>(program, [&](int count, int first) {
    if (rows.empty()) {
      rows.resize(static_cast<std::size_t>(count));
      hashes.resize(static_cast<std::size_t>(count));
    }
    NamesShare share;
    share.name_place = name_place;
    share.pieces[0].rows = rows.data() + first;
    share.pieces[0].hashes = hashes.data() + first;
    return share;
  });
  rows.resize(fold_alike_names(all, rows.data(), rows.size()));
  result.total = all.total;
  return result;
}

Step show_by_provider(Program& program, const Step&) {
  return show_groups(program, "BY PROVIDER", "PROVIDER", NameKind::provider);
}

Step show_by_patient(Program& program, const Step&) {
  return show_groups(program, "BY PATIENT", "PATIENT", NameKind::patient);
}

}  // namespace claimpad::report
