/*
 * Finds a label by trying the rows from the top, then turns the rest of the first matching row
 * into a whole number.
 */
#include "support/screen_figures.h"

#include "support/scripted_console.h"

namespace claimpad::testing {

// "-1,234.50" gives -123450, but "1.5" gives 15, so amounts need two decimals. No digits give 0.
long long shown_cents(const std::string& shown) {
  std::string digits;
  bool negative = false;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const char c = shown[i];
    if (c >= '0' && c <= '9') digits += c;
    if (c == '-' || shown.compare(i, 3, "\xE2\x88\x92") == 0) negative = true;  // U+2212 too
  }
  const long long magnitude = digits.empty() ? 0 : std::stoll(digits);
  return negative ? -magnitude : magnitude;
}

std::optional<long long> labelled_figure(const TextScreen& screen, int column,
                                         const std::string& label) {
  for (int r = 1; r <= screen_rows; ++r) {
    const std::string line = row_text(screen, r);
    const auto at = static_cast<std::size_t>(column - 1);
    // The two blanks keep a label from matching a longer one that begins with it.
    if (line.compare(at, label.size() + 2, label + "  ") != 0) continue;
    return shown_cents(line.substr(at + label.size()));
  }
  return std::nullopt;
}

}  // namespace claimpad::testing
