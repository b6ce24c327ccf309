// Whole cents: amounts held at a cent as exact integers.
//
// An amount is held as the double nearest a whole number of cents
// (amount.h). Sums over a whole store are made on its whole cents instead,
// so a total of thirty thousand billing files is still exact to the cent,
// and its text is built from those cents, however many digits it has.
#pragma once

#include <cstdint>
#include <string>

namespace claimpad {

using Cents = std::int64_t;

// The whole cents of an amount held at a cent (as round_to_cent gives it),
// for amounts below 10^13 in size, far beyond the range every amount keeps.
// Inline: a report takes the cents of every amount of a store.
inline Cents whole_cents(double held) {
  const double scaled = held * 100;
  return static_cast<Cents>(scaled + (scaled < 0 ? -0.5 : 0.5));
}

// Two decimals and a leading minus when negative: "-1,234.50" with
// thousands commas (as the screens show sums), "-1234.50" without (as an
// export writes them).
std::string cents_text(Cents cents, bool thousands_commas);
// The same text appended: an export writes one for every amount it has.
void append_cents_text(std::string& out, Cents cents, bool thousands_commas);

}  // namespace claimpad
