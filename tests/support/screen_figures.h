// The figures a report screen shows, read back by their labels, so a test
// can hold another view of the same store (an export, a workbook) to them
// wherever the screen lays its rows out.
#pragma once

#include <optional>
#include <string>

#include "console/text_screen.h"

namespace claimpad::testing {

// The number on the row whose text starts at `column` with the label
// (followed by two blanks): its digits and sign, thousands commas and the
// point dropped, so an amount comes in cents. Nothing when no row has it.
std::optional<long long> labelled_figure(const TextScreen& screen, int column,
                                         const std::string& label);

// A number text as a spreadsheet or a CSV file shows it ("1,000.00",
// "-50.00", "−50.00") in hundredths: its digits and its sign, the rest dropped.
long long shown_cents(const std::string& shown);

}  // namespace claimpad::testing
