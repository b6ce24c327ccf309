// Amounts, exact to the cent, and the single precision that file numbers
// and the stored range of an amount still follow.
//
// An amount is held as the double nearest a whole number of cents. Every
// typed amount, every loaded amount and every running balance passes
// through round_to_cent, which rounds exactly as the money and amount masks
// do, so the value held is always the value its mask shows, and a figure is
// the same on every screen, in every report and in every export.
#pragma once

#include <cmath>
#include <limits>
#include <optional>

namespace claimpad {

// The double nearest a whole number of cents, by way of the value's
// free-format digits (fourteen significant ones) rounded at the second
// decimal as the masks round them (a final 5 away from zero). A zero is
// never negative. round_to_cent comes here for every value not already on
// a cent; out of line, since it builds a text.
double round_to_cent_through_text(double value);

// The same double as round_to_cent_through_text. Inline, with the value
// itself when it already is the double nearest a whole number of cents
// (every amount a store of this program holds, and most balances): the
// text rounding would give back that same double, and a report rounds
// every amount and balance of a store.
//
// Below quick_limit a value has at most eleven significant digits up to
// its cents, so its fourteen free-format digits lie within a few
// thousandths of a cent of it and the text rounding can only give its
// nearest cent n. The value is on that cent when it is the double nearest
// n / 100, which the division gives exactly (n is a whole double below
// 2^37). n comes from adding and taking away 1.5 x 2^52, which rounds a
// double below 2^51 to a whole number in the current rounding (to nearest:
// a tie of a half cannot be on a cent anyway).
inline double round_to_cent(double value) {
  constexpr double quick_limit = 1e9;
  constexpr double whole_number_rounder = 0x1.8p52;
  if (value == 0) return 0.0;  // never -0
  if (std::fabs(value) < quick_limit) {
    const double cents = (value * 100 + whole_number_rounder) - whole_number_rounder;
    if (cents / 100 == value) return value;
  }
  return round_to_cent_through_text(value);
}

// Whether single precision can hold the value: it is a number and rounding
// it to single gives a finite value, that is, it lies below the largest
// single plus half of its last place (a tie there rounds to infinity).
// A NaN fails the comparison.
inline bool fits_single(double value) {
  constexpr double limit = static_cast<double>(std::numeric_limits<float>::max()) + 0x1p103;
  return std::fabs(value) < limit;
}

// A typed file number as it is held (single precision), or nothing when
// single precision cannot hold it.
std::optional<float> typed_file_number(double value);

// A typed amount as it is held (rounded to the cent), or nothing when it
// lies beyond the single-precision range that stored amounts keep (the
// screens then refuse it like any amount out of range).
std::optional<double> typed_amount(double value);

// An amount read from the store, rounded to the cent. A stored value that is
// not a number or lies beyond the single-precision range is damaged data:
// the floating-point failure.
double loaded_amount(double stored);

// The range every amount must keep: from -999999.99 to 999999.99.
bool amount_in_range(double amount);

}  // namespace claimpad
