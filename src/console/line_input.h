// Typed entries: one line typed with echo and simple editing, ended with
// Enter, then read as one text item or one number item.
//
// An entry prints no prompt of its own: it starts wherever the cursor stands,
// in the colour current at that moment. A line that cannot be read as asked
// is refused in place: its echo is blanked in the colour it was typed in, the
// reason stands on the message line, and the field is typed again from its
// start, as often as it takes. The message line is the window's bottom row,
// from its left column to one short of its right one (a character in the
// last cell of the bottom row would scroll); it is cleared once an entry is
// taken. The entry line is one fixed store that every entry reuses; typing
// allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace claimpad {

class TextScreen;

inline constexpr std::size_t entry_line_capacity = 254;

inline constexpr std::string_view redo_message = "?REDO FROM START";
inline constexpr std::string_view not_a_date_message = "NOT A DATE - TRY AGAIN";

// What a field asks of its entry besides one item.
struct EntryRules {
  // A text that is empty or a real calendar date (calendar_date.h); any
  // other text is refused with not_a_date_message. Kept as typed.
  bool date = false;
  // When set, Esc asks this question on the message line: y or Y abandons
  // the entry, any other key types the field again from its start. When
  // empty, Esc is ignored like every other control key.
  std::string_view abandon_question;
};

class LineInput {
 public:
  explicit LineInput(TextScreen& screen) : screen_(screen) {}

  // One text item (0-254 characters); an empty entry gives the empty text.
  std::string input_text();
  // One number item; an empty entry gives 0.
  double input_number();
  // The same under a field's rules; nothing when the user abandoned it.
  std::optional<std::string> input_text(const EntryRules& rules);
  std::optional<double> input_number(const EntryRules& rules);

  // Blanks every cell that the last line's echo covered, in the colour it
  // was typed in (the rows below the field that a long echo ran onto get
  // their own colours back), so that a value shown in another form or at
  // another column leaves nothing of the echo beside it. Cursor and colour
  // stay.
  void erase_echo();

  // The message line in the bar colour, for a screen that refuses a value
  // the entry took (a number that names nothing there); the next entry
  // taken clears it, or clear_message in the screen colour.
  void show_message(std::string_view message);
  void clear_message();

  // The line editor alone: reads one line into the entry line.
  void read_entry_line();
  std::string_view entry_line() const {
    return {reinterpret_cast<const char*>(line_.data()), length_};
  }

 private:
  enum class LineEnd { enter, escape };
  struct Place {
    int row;
    int column;
  };

  LineEnd read_line(bool escape_ends);
  // Reads lines until one gives an item that `reads` takes and the rules
  // allow; false when the user abandoned the field.
  template <typename Reads>
  bool take_item(bool number, const EntryRules& rules, Reads reads, std::string_view& item);
  bool abandon_confirmed(std::string_view question);
  void refuse(std::string_view message);
  // Back to the start of the field, in the colour it is typed in (its echo
  // already blanked).
  void return_to_field();
  Place echo_start() const;
  void move_to(Place place);
  void print_message_line(std::string_view message, unsigned char attribute);
  void print_elsewhere(Place place, std::string_view text, int cells, unsigned char attribute);

  TextScreen& screen_;
  std::array<unsigned char, entry_line_capacity> line_{};
  // The attribute of each cell before the echo of line_ covered it.
  std::array<unsigned char, entry_line_capacity> under_{};
  std::size_t length_ = 0;
  // The echo of the last line: the colour it was typed in, and the cursor
  // right after it, from which its cells are counted back.
  unsigned char echo_attribute_ = 7;
  Place echo_end_{1, 1};
  bool message_shown_ = false;
};

// One item cut from an entry line at scan position `from`.
struct ScannedItem {
  bool taken = false;          // false: no item can be taken (redo)
  std::string_view item;       // the item's characters (quotes removed)
  bool ended_at_comma = false; // the item ended at a comma, which was consumed
  std::size_t next = 0;        // the scan position after the item
};

// How an unquoted item ends. A text keeps every comma, as in "LEE, ANN",
// and runs to the end of the line. A number runs to the end too, with one
// comma that ends the line dropped ("1," is 1): the number reader takes the
// thousands commas inside it. A quoted item ends at its closing quotation
// mark either way.
enum class ItemKind { text, number };

ScannedItem scan_item(std::string_view line, std::size_t from, ItemKind kind);

}  // namespace claimpad
