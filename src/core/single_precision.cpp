#include "core/single_precision.h"

#include <cmath>
#include <limits>

#include "core/failure.h"

namespace claimpad {

namespace {

// True when rounding to single precision gives a finite value: below the
// largest single plus half of its last place (a tie there rounds to infinity).
bool fits_single(double value) {
  constexpr double limit =
      static_cast<double>(std::numeric_limits<float>::max()) + 0x1p103;
  return std::isfinite(value) && std::fabs(value) < limit;
}

}  // namespace

float to_single(double value) {
  if (!fits_single(value)) floating_point_failure();
  return static_cast<float>(value);
}

std::optional<float> typed_amount(double value) {
  if (!fits_single(value)) return std::nullopt;
  return static_cast<float>(value);
}

bool amount_in_range(float amount) {
  const double widened = amount;
  return widened <= 999999.99 && widened >= -999999.99;
}

}  // namespace claimpad
