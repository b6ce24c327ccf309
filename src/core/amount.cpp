/*
 * Rounds amounts that the inline quick step leaves undecided, falling back to decimal text, and
 * turns away values beyond single precision before they are rounded or narrowed.
 */
#include "core/amount.h"

#include <charconv>
#include <string>

#include "core/failure.h"
#include "core/number_format.h"

namespace claimpad {

namespace {

constexpr int cent_places = 2;
constexpr double largest_amount = static_cast<double>(largest_amount_cents) / 100;

}  // namespace

double round_to_cent_through_text(double value) {
  const std::string text = rounded_decimal_text(value, cent_places);
  double rounded = 0;
  std::from_chars(text.data(), text.data() + text.size(), rounded);
  // A parsed -0 also equals 0, so it leaves here as 0.0.
  return rounded == 0 ? 0.0 : rounded;
}

double round_to_cent_off_its_cent(double value) {
  if (const std::optional<double> rounded = round_to_cent_exactly(value)) return *rounded;
  return round_to_cent_through_text(value);
}

std::optional<float> typed_file_number(double value) {
  // Comes before the cast, since converting a double beyond float's range is undefined.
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
  // Compares the value as given: 999999.994 fails, though its cent, 999999.99, passes. A NaN fails
  // too.
  return amount <= largest_amount && amount >= -largest_amount;
}

}  // namespace claimpad
