// The one-line report of a numbered failure, printed on the text screen.
#pragma once

#include "core/failure.h"

namespace claimpad {

class TextScreen;

// Light grey on black, from the cursor on, in the current window, without a
// line end: "Run-time error #21 at address 0000:0310".
void print_error_report(TextScreen& screen, const RunTimeError& error);

}  // namespace claimpad
