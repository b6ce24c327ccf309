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
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace claimpad {

// The range every amount keeps (amount_in_range below) in whole cents: an
// amount held at its cent is in range exactly when its cents are at most
// this in size.
inline constexpr std::int64_t largest_amount_cents = 99999999;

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
// number. Inline, for the tests and the fuzz target to hold it to the text.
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
// bits, so its nearest whole cent is 100m / 2^s rounded, and how far it
// lies from that cent is what is left, compared with a quarter of 2^s.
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
  // The nearest whole cent, and how far the value lies from it.
  const std::uint64_t cents = (scaled + (std::uint64_t{1} << (shift - 1))) >> shift;
  const auto off = static_cast<std::int64_t>(scaled - (cents << shift));
  const std::int64_t quarter = std::int64_t{1} << (shift - 2);
  if (off >= quarter || off <= -quarter) return std::nullopt;
  if (cents == 0) return 0.0;
  const double rounded = static_cast<double>(cents) / 100;
  return std::signbit(value) ? -rounded : rounded;
}

// The whole cents of a value that already is the double nearest them and
// lies within the range every amount keeps, as every amount a save stores
// does (a zero of either sign is 0 cents); false for any other value,
// which needs the rounding. Inline and without a division, since a pass
// over a full store asks this of over six hundred thousand amounts.
//
// The same whole numbers as round_to_cent_exactly: the value is m x 2^-s,
// its nearest cent n is 100m / 2^s rounded, and the doubles around it lie
// 2^-s apart, so it is the double nearest n / 100 when it lies less than
// half of that from it, that is when 100m - n x 2^s is under 50 in size.
// (Exactly 50 cannot happen: n x 2^(s-1) would be 25 times an odd number.
// At a power of two, below which the spacing halves, 100m - n x 2^s is 0
// or far more than 50.) Below 2^-7 no value but 0 is on a cent,
// and from 2^20 none is in range.
inline bool held_amount_cents(double value, std::int64_t& cents) {
  constexpr int fraction_bits = 52;
  constexpr int exponent_bias = 1023;
  constexpr int least_exponent = -7;
  constexpr int limit_exponent = 20;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  cents = 0;
  if ((bits << 1) == 0) return true;
  const int exponent = static_cast<int>((bits >> fraction_bits) & 0x7FF) - exponent_bias;
  if (exponent < least_exponent || exponent >= limit_exponent) return false;
  const std::uint64_t significand =
      (bits & ((std::uint64_t{1} << fraction_bits) - 1)) | (std::uint64_t{1} << fraction_bits);
  const int shift = fraction_bits - exponent;  // 33 to 59
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  const std::uint64_t lifted = significand * 100 + half;
  // What is left below the nearest cent, plus half: within 50 of half.
  const std::uint64_t left = lifted & ((std::uint64_t{1} << shift) - 1);
  if (left - (half - 49) > 98) return false;
  const auto whole = static_cast<std::int64_t>(lifted >> shift);
  if (whole > largest_amount_cents) return false;
  cents = static_cast<std::int64_t>(bits >> 63) != 0 ? -whole : whole;
  return true;
}

// held_amount_cents for a run of values at once, in floating point: the
// same answer for each (the tests and the fuzz target hold the two
// together), worked out two values at a time in the compiler's vectors
// (those every x86-64 has), with no branch. True when every one is held, with their cents; false
// when one is not, and the cents are then not all set.
//
// Why it is the same: a value v held at its cent n lies within 50 x 2^-32
// of n / 100 (below 2^20 its doubles are at most 2^-32 apart), so 100v,
// rounded once as a double, still rounds to the whole number n, which
// adding 1.5 x 2^52 gives (below 2^51, in the lowest bits of the sum), and
// taking it away again gives as a double. The division then gives the
// double nearest n / 100, so v is that double exactly when the two are
// equal; the range then asks only of n. Any value not held fails one of
// the two: a NaN fails every comparison, an infinity or a value of 2^51 or
// more lies out of range, and a zero of either sign is 0 cents.
template <std::size_t count>
inline bool held_amounts_cents(const double (&values)[count], std::int64_t (&cents)[count]) {
  using Doubles = double __attribute__((vector_size(2 * sizeof(double))));
  using Wholes = std::int64_t __attribute__((vector_size(2 * sizeof(std::int64_t))));
  constexpr double rounder = 0x1.8p52;
  constexpr double largest = static_cast<double>(largest_amount_cents);
  const Wholes rounder_bits = std::bit_cast<std::int64_t>(rounder) + Wholes{};
  // Two values: the cents of each, and all bits set in the lanes held.
  const auto tell = [&](Doubles value, Wholes& whole) {
    const Doubles lifted = value * 100 + rounder;
    const Doubles nearest = lifted - rounder;
    const Wholes held =
        (nearest / 100 == value) & (nearest <= largest) & (nearest >= -largest);
    whole = __builtin_bit_cast(Wholes, lifted) - rounder_bits;
    return held;
  };
  Wholes all_held = ~Wholes{};
  std::size_t i = 0;
  for (; i + 2 <= count; i += 2) {
    Wholes whole;
    Doubles pair;
    __builtin_memcpy(&pair, values + i, sizeof pair);
    all_held &= tell(pair, whole);
    __builtin_memcpy(cents + i, &whole, sizeof whole);
  }
  if constexpr (count % 2 != 0) {
    Wholes whole;
    all_held &= tell(Doubles{values[i], 0.0}, whole);  // 0 is held
    cents[i] = whole[0];
  }
  return (all_held[0] & all_held[1]) != 0;
}

// round_to_cent for a value that is not the double nearest its cent:
// round_to_cent_exactly, or where that does not decide, the text. Out of
// line, so the quick step below stays small where it is inlined.
double round_to_cent_off_its_cent(double value);

// The double nearest a whole number of cents, rounded as the masks round.
// Inline, with the value itself when it already is the double nearest a
// whole number of cents (every amount a store holds, and most balances):
// below quick_limit the text rounding can only give its nearest cent n, so
// the value is on it when it is the double nearest n / 100, which the
// division gives exactly (n is a whole double below 2^37). n comes from
// adding and taking away 1.5 x 2^52, which rounds a double below 2^51 to a
// whole number in the current rounding (to nearest: a tie of a half cannot
// be on a cent anyway). Any other value (a balance a few last places off
// its cent, a typed value) goes out of line.
inline double round_to_cent(double value) {
  constexpr double quick_limit = 1e9;
  constexpr double whole_number_rounder = 0x1.8p52;
  if (value == 0) return 0.0;  // never -0
  if (std::fabs(value) < quick_limit) {
    const double cents = (value * 100 + whole_number_rounder) - whole_number_rounder;
    if (cents / 100 == value) return value;
  }
  return round_to_cent_off_its_cent(value);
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
