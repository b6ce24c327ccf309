// Amounts, exact to the cent, and the single precision that file numbers
// and the stored range of an amount still follow.
//
// An amount is held as the double nearest a whole number of cents. Every
// typed amount, every loaded amount and every running balance passes
// through round_to_cent, which rounds exactly as the money and amount masks
// do, so the value held is always the value its mask shows, and a figure is
// the same on every screen, in every report and in every export.
#pragma once

#include <optional>

namespace claimpad {

// The double nearest a whole number of cents: the value's free-format
// digits (fourteen significant ones) rounded at the second decimal as the
// masks round them (a final 5 away from zero). A zero is never negative.
double round_to_cent(double value);

// Whether single precision can hold the value: it is a number and rounding
// it to single gives a finite value.
bool fits_single(double value);

// The nearest single-precision value. A value that single precision cannot
// hold (only damaged stored data holds such values) ends the program with
// the floating-point failure.
float to_single(double value);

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
