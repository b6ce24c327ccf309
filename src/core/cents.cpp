/*
 * Builds the text of a cent amount by integer division alone, from the last decimal back to the
 * sign, so no rounding enters.
 */
#include "core/cents.h"

namespace claimpad {

void append_cents_text(std::string& out, Cents cents, bool thousands_commas) {
  // Unsigned, so that the most negative value has a magnitude too.
  std::uint64_t magnitude = cents < 0 ? 0 - static_cast<std::uint64_t>(cents)
                                      : static_cast<std::uint64_t>(cents);
  // The longest text takes 26 places: a minus, 17 integer digits, 5 commas, the point and 2
  // decimals.
  char digits[40];
  int at = sizeof digits;
  for (int place = 0; place < 2; ++place) {
    digits[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  digits[--at] = '.';
  int integer_digits = 0;
  // Runs once even when nothing is left, so 5 cents gives "0.05".
  do {
    if (thousands_commas && integer_digits > 0 && integer_digits % 3 == 0) digits[--at] = ',';
    digits[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
    ++integer_digits;
  } while (magnitude != 0);
  if (cents < 0) digits[--at] = '-';
  out.append(digits + at, sizeof digits - static_cast<std::size_t>(at));
}

std::string cents_text(Cents cents, bool thousands_commas) {
  std::string text;
  append_cents_text(text, cents, thousands_commas);
  return text;
}

}  // namespace claimpad
