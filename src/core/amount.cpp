#include "core/amount.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core/failure.h"
#include "core/number_format.h"

namespace claimpad {

namespace {

constexpr int cent_places = 2;
constexpr double largest_amount = 999999.99;

// Below this a value has at most eleven significant digits up to its cents,
// so its fourteen free-format digits lie within a few thousandths of a cent
// of it, and the text rounding can only give back that cent.
constexpr double quick_limit = 1e9;

// The value itself when it already is the double nearest a whole number of
// cents (every amount a store of this program holds, and most balances):
// the text rounding gives back that same double, so a report over a whole
// store need not build a text for each of its amounts. With the value as
// m x 2^e and n its nearest whole number of cents, it is the double nearest
// n / 100 when |100 m - n 2^-e| < 50: the distance below half its last
// place, in whole numbers (both sides are near 100 x 2^52, within 64 bits),
// so no division is needed.
std::optional<double> already_on_a_cent(double value) {
  if (!(std::fabs(value) < quick_limit)) return std::nullopt;
  const double scaled = value * 100;
  const auto cents = static_cast<std::int64_t>(scaled + (scaled < 0 ? -0.5 : 0.5));
  if (cents == 0) return value == 0 ? std::optional<double>(0.0) : std::nullopt;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1075;  // value = m x 2^exponent
  const auto m = static_cast<std::int64_t>((bits & ((std::uint64_t{1} << 52) - 1)) |
                                           (std::uint64_t{1} << 52));
  const std::int64_t magnitude = cents < 0 ? -cents : cents;
  const int shift = -exponent;
  // A shift that would lose bits belongs to a value far from its cents.
  if (shift <= 0 || shift >= 63 || magnitude > (std::int64_t{1} << (62 - shift))) return std::nullopt;
  const std::int64_t distance = 100 * m - (magnitude << shift);
  if (distance >= 50 || distance <= -50) return std::nullopt;
  return value;
}

}  // namespace

double round_to_cent(double value) {
  if (const std::optional<double> held = already_on_a_cent(value)) return *held;
  const std::string text = rounded_decimal_text(value, cent_places);
  double rounded = 0;
  std::from_chars(text.data(), text.data() + text.size(), rounded);
  return rounded == 0 ? 0.0 : rounded;
}

// Below the largest single plus half of its last place (a tie there rounds
// to infinity).
bool fits_single(double value) {
  constexpr double limit =
      static_cast<double>(std::numeric_limits<float>::max()) + 0x1p103;
  return std::isfinite(value) && std::fabs(value) < limit;
}

float to_single(double value) {
  if (!fits_single(value)) floating_point_failure();
  return static_cast<float>(value);
}

std::optional<float> typed_file_number(double value) {
  if (!fits_single(value)) return std::nullopt;
  return static_cast<float>(value);
}

std::optional<double> typed_amount(double value) {
  if (!fits_single(value)) return std::nullopt;
  return round_to_cent(value);
}

double loaded_amount(double stored) {
  if (!fits_single(stored)) floating_point_failure();
  return round_to_cent(stored);
}

bool amount_in_range(double amount) {
  return amount <= largest_amount && amount >= -largest_amount;
}

}  // namespace claimpad
