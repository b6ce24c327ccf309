// Amounts are single precision in memory, while every reading and every sum
// is made in double precision; these are the conversions between the two.
#pragma once

#include <optional>

namespace claimpad {

// The nearest single-precision value. A value beyond the single-precision
// range, or one that is not a number (only damaged stored data holds such
// values), ends the program with the floating-point failure.
float to_single(double value);

// A typed amount as it is stored, or nothing when single precision cannot
// hold it (the screens then refuse it like any amount out of range).
std::optional<float> typed_amount(double value);

// The range every amount must keep: from -999999.99 to 999999.99, compared
// as the stored value widened to double precision.
bool amount_in_range(float amount);

}  // namespace claimpad
