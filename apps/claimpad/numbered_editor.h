// What the two editors of the view share, the personal-data editor and the
// follow-up editor: each lists numbered values of the working billing file,
// asks which number to change, takes a text within its limit, and then
// offers another change or the way back to the view. Each editor keeps its
// own list, its own refusals and its own entries of other kinds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "claimpad/steps.h"

namespace claimpad {

// The refusal of a text longer than its field takes.
inline constexpr std::string_view too_long_to_keep = "TOO LONG  - PRESS ANY KEY";

// Red on row 24, from column 1: the question, and the bar that follows a
// change.
inline constexpr std::string_view which_number_question =
    "                             WHICH # DO YOU WANT TO CHANGE?                    ";
inline constexpr std::string_view change_or_menu_bar =
    "                              E/EDIT      M/MENU                  ";

// The window cleared, the list drawn by `show_list`, and the question on
// row 24; the key that answers it.
KeyPress ask_which_number(Program& program, void (*show_list)(Program&));

// Where a numbered text is asked: its label (with blanks over the value)
// at its row and column, the entry at `entry_column`, at most `limit`
// characters, and whether it must be a real date (or empty).
struct NumberedText {
  int row;
  int column;
  std::string_view label;
  int entry_column;
  int limit;
  bool date = false;
};

// The text typed at the label, or nothing when it is longer than the limit
// (the editor refuses it in its own place and asks again). A date that is
// no date is refused by the entry itself, on the message line, as every
// date field is.
std::optional<std::string> ask_numbered_text(Program& program, const NumberedText& text);

// The bar on row 24 until E (the editor's step `edit_again`) or M or Esc
// (the window cleared, back to the view).
Step offer_change_or_menu(Program& program, StepKind edit_again);

}  // namespace claimpad
