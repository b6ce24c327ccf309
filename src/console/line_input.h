// Typed entries: one line typed with echo and simple editing, ended with
// Enter, then read as one text item or one number item.
//
// An entry prints no prompt of its own: it starts wherever the cursor stands,
// in the colour current at that moment. A line that cannot be read as asked
// is asked again with "?REDO FROM START", as often as it takes. The entry
// line is one fixed store that every entry reuses; typing allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace claimpad {

class TextScreen;

inline constexpr std::size_t entry_line_capacity = 254;

class LineInput {
 public:
  explicit LineInput(TextScreen& screen) : screen_(screen) {}

  // One text item (0-254 characters); an empty entry gives the empty text.
  std::string input_text();
  // One number item; an empty entry gives 0.
  double input_number();

  // The line editor alone: reads one line into the entry line.
  void read_entry_line();
  std::string_view entry_line() const {
    return {reinterpret_cast<const char*>(line_.data()), length_};
  }

 private:
  // Reads a line and takes its next item once `reads` accepts it; a line
  // that cannot give one is refused and typed again from the start.
  template <typename Reads>
  std::string_view take_item(Reads reads);
  void redo_from_start();

  TextScreen& screen_;
  std::array<unsigned char, entry_line_capacity> line_{};
  std::size_t length_ = 0;
  std::size_t scan_ = 0;
};

// One item cut from an entry line at scan position `from`.
struct ScannedItem {
  bool taken = false;          // false: no item can be taken (redo)
  std::string_view item;       // the item's characters (quotes removed)
  bool ended_at_comma = false; // the item ended at a comma, which was consumed
  std::size_t next = 0;        // the scan position after the item
};
ScannedItem scan_item(std::string_view line, std::size_t from);

}  // namespace claimpad
