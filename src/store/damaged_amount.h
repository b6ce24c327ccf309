// What a damaged amount is, for every program that reads the store: the
// check, the report program and the main program's screens.
//
// No save writes one: every amount typed or kept lies within +-999,999.99
// and is held to the cent. So a stored amount is damaged when it is not a
// number, lies beyond single precision, or lies outside +-999,999.99 once
// rounded to the cent (999999.995 rounds to 1,000,000.00). Its billing file is told as
// damaged, never counted, and never changed by a repair; the main program's
// screens mark it and write it back as it was unless it is typed again.
#pragma once

#include "core/amount.h"

namespace claimpad {

inline bool is_damaged_amount(double stored) {
  return !fits_single(stored) || !amount_in_range(round_to_cent(stored));
}

}  // namespace claimpad
