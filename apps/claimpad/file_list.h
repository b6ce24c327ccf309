// What the two lists of billing files share, the search list and the
// find's matches: the heading over a double rule, the number prompt on the
// red row 24, and the billing file a number opens in the view. Each list
// keeps its own columns and its own answer to a number that is not listed.
#pragma once

#include <optional>
#include <string_view>

#include "claimpad/steps.h"

namespace claimpad {

// The window cleared in blue, the heading on row 1 and under it a double
// rule of `rule_length` characters.
void show_list_heading(Program& program, std::string_view heading, int rule_length);

// The prompt for a file number from row 24, column 20, and the number
// typed there (0 for Enter alone); nothing for a number that single
// precision cannot hold. The colour is blue again afterwards.
std::optional<float> ask_listed_file_number(Program& program);

// The billing file of the number, loaded as the working copy on a cleared
// window, and the step that shows it.
Step open_in_view(Program& program, float number);

}  // namespace claimpad
