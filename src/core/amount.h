// Amounts, exact to the cent, and the single precision that file numbers
// and the stored range of an amount still follow.
//
// An amount is held as the double nearest a whole number of cents. Every
// typed amount, every loaded amount and every running balance passes
// through round_to_cent, which rounds exactly as the money and amount masks
// do, so the value held is always the value its mask shows, and a figure is
// the same on every screen, in every report and in every export.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace claimpad {

// The double nearest a whole number of cents, by way of the value's
// free-format digits (fourteen significant ones) rounded at the second
// decimal as the masks round them (a final 5 away from zero). A zero is
// never negative. The rule every rounding to the cent keeps; out of line,
// since it builds a text.
double round_to_cent_through_text(double value);

// The same double as round_to_cent_through_text, worked out in whole
// numbers from the value's exact binary form, without any text; nothing
// when the value lies within a quarter cent of a half cent (where the
// text's own rounding rule decides), is 2^30 or more in size, or is not a
// number. Inline: a report rounds every amount and balance of a store.
//
// Why it is the same: below 2^30 a value has at most ten integer digits,
// so its fourteen free-format digits lie within 0.0002 of it (the last of
// them at most one and a half places off), far less than a quarter cent.
// A value more than a quarter cent from any half cent therefore has the
// same nearest cent n as its text, and the text rounds to n as well; the
// double the text gives for n / 100 is the double nearest it, which is
// what the division gives (n is a whole double below 2^37).
//
// The value is m x 2^-s exactly (m the 53-bit significand); 100m fits in 64
// bits, so its whole cents are 100m >> s and the part of a cent left over
// is the low s bits, compared with quarters of 2^s.
inline std::optional<double> round_to_cent_exactly(double value) {
  constexpr int fraction_bits = 52;
  constexpr int exponent_bias = 1023;
  constexpr int least_exponent = -9;  // below 2^-9 (under a fifth of a cent): 0
  constexpr int limit_exponent = 30;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const int exponent =
      static_cast<int>((bits >> fraction_bits) & 0x7FF) - exponent_bias;
  if (exponent < least_exponent) return 0.0;  // a zero too, never -0
  if (exponent >= limit_exponent) return std::nullopt;
  const std::uint64_t significand =
      (bits & ((std::uint64_t{1} << fraction_bits) - 1)) | (std::uint64_t{1} << fraction_bits);
  const int shift = fraction_bits - exponent;  // 23 to 61
  const std::uint64_t scaled = significand * 100;
  std::uint64_t cents = scaled >> shift;
  const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t quarter = std::uint64_t{1} << (shift - 2);
  if (rest > 3 * quarter) {
    ++cents;
  } else if (rest >= quarter) {
    return std::nullopt;
  }
  if (cents == 0) return 0.0;
  const double rounded = static_cast<double>(cents) / 100;
  return std::signbit(value) ? -rounded : rounded;
}

// The double nearest a whole number of cents, rounded as the masks round:
// in whole numbers where that decides it (every amount a store holds and
// every running balance, which lie within a few last places of a cent),
// through the text otherwise.
inline double round_to_cent(double value) {
  if (const std::optional<double> rounded = round_to_cent_exactly(value)) return *rounded;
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
