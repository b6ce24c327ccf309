// Number texts printed at the cursor: the free format and the masks of the
// core library, through print_text with its wrap rules.
#pragma once

#include <string_view>

namespace claimpad {

class TextScreen;

void print_number(TextScreen& screen, double value);
void print_using(TextScreen& screen, std::string_view mask, double value);

}  // namespace claimpad
