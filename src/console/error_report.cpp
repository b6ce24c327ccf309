/*
 * Prints a failure's text in a fixed colour, without setting the earlier one back.
 */
#include "console/error_report.h"

#include "console/text_screen.h"

namespace claimpad {

void print_error_report(TextScreen& screen, const RunTimeError& error) {
  screen.set_color(7, 0);
  screen.print_text(error_report_text(error));
}

}  // namespace claimpad
