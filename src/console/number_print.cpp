/*
 * Hands the core formatter's text straight to print_text; neither function keeps state or sets a
 * colour.
 */
#include "console/number_print.h"

#include "console/text_screen.h"
#include "core/number_format.h"

namespace claimpad {

void print_number(TextScreen& screen, double value) { screen.print_text(format_free(value)); }

void print_using(TextScreen& screen, std::string_view mask, double value) {
  screen.print_text(format_using(mask, value));
}

}  // namespace claimpad
