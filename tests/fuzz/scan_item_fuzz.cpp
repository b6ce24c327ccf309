// The item scan of a typed entry on any line: from any start it either
// refuses or cuts an item out of the line itself, and moves on, so reading
// item after item always comes to an end. A plain item has no blanks at
// its ends; a quoted one holds no quotation mark; an item that ended at a
// comma ends just before it.
//
// The input is the line; a first byte picks the start of the first scan and,
// by its lowest bit, whether the items are texts or numbers.

#include <string>
#include <string_view>

#include "console/line_input.h"
#include "fuzz_target.h"

namespace {

using claimpad::ScannedItem;
using claimpad::fuzz::FuzzInput;
using claimpad::fuzz::fuzz_check;

bool lies_within(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::size_t first_byte = input.take_byte();
  const claimpad::ItemKind kind =
      first_byte % 2 == 0 ? claimpad::ItemKind::text : claimpad::ItemKind::number;
  const std::size_t first_start = first_byte / 2;
  const std::string line(input.rest());

  fuzz_check(!claimpad::scan_item(line, line.size() + 1, kind).taken,
             "past the end nothing is taken");
  std::size_t from = first_start <= line.size() ? first_start : 0;
  std::size_t scans = 0;
  while (from <= line.size()) {
    const ScannedItem scanned = claimpad::scan_item(line, from, kind);
    fuzz_check(++scans <= line.size() + 2, "the scan comes to an end");
    if (!scanned.taken) break;
    fuzz_check(scanned.next > from && scanned.next <= line.size() + 1, "the scan moves on");
    fuzz_check(lies_within(scanned.item, line), "an item is a part of the line");
    const std::size_t start = static_cast<std::size_t>(scanned.item.data() - line.data());
    fuzz_check(start >= from && start + scanned.item.size() <= scanned.next,
               "an item lies between the start and the next scan");
    std::size_t first = from;
    while (first < line.size() && line[first] == ' ') ++first;
    const bool quoted = first < line.size() && line[first] == '"';
    if (quoted) {
      fuzz_check(start == first + 1, "a quoted item starts after its quotation mark");
      fuzz_check(scanned.item.find('"') == std::string_view::npos, "a quoted item holds no quote");
    } else {
      if (!scanned.item.empty()) {
        fuzz_check(scanned.item.front() != ' ' && scanned.item.back() != ' ',
                   "a plain item has no blanks at its ends");
      }
      fuzz_check(scanned.next == line.size() || scanned.next == line.size() + 1,
                 "a plain item takes the rest of the line");
      if (kind == claimpad::ItemKind::text) {
        fuzz_check(!scanned.ended_at_comma, "a plain text keeps its commas");
      }
    }
    if (scanned.ended_at_comma) {
      fuzz_check(line[scanned.next - 1] == ',', "an item that ended at a comma ends before it");
    }
    from = scanned.next;
  }
  return 0;
}
