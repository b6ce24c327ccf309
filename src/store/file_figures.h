// The figures of one billing file that every report adds up, and what a
// stored record is: a billing file to count, a deleted one, or a damaged one.
//
// A deleted billing file has every text blank and every amount 0. A damaged
// one has a damaged amount (damaged_amount.h): not a number, beyond single
// precision, or outside +-999,999.99 once rounded to the cent. Every other billing file has
// figures: its amounts and running balances exactly as the main program
// holds them (loaded amounts rounded to the cent, running_balances), in
// whole cents. Both programs take a file's open balance from here.
#pragma once

#include <array>

#include "core/cents.h"
#include "store/billing_file.h"
#include "store/store_reader.h"

namespace claimpad {

struct FileFigures {
  Cents charges = 0;
  Cents insurance = 0;  // of all nine lines
  Cents own = 0;
  Cents open = 0;       // the balance after line 9
  // The charges, then the balance after each line (running_balances).
  std::array<Cents, payment_line_count + 1> balances{};
  // The nineteen amounts themselves, in the order of StoredCents.
  StoredCents amounts{};

  Cents paid() const { return insurance + own; }
  // What payment line k (1-9) paid.
  Cents line_insurance(int k) const { return amounts[static_cast<std::size_t>(2 * k - 1)]; }
  Cents line_own(int k) const { return amounts[static_cast<std::size_t>(2 * k)]; }
};

// Open above 0, settled at 0, in credit below 0.
enum class Standing { open, settled, in_credit };
Standing standing_of(const FileFigures& figures);

// What a pass makes of one stored record: a billing file to count (its
// figures, amounts included, into `figures`), a deleted one, or a damaged
// one. The amounts as a load holds them come from set_amounts
// (store_reader.h), only for a file that needs them.
enum class RecordKind { counted, deleted, damaged };
RecordKind classify_record(const StoredRecord& record, FileFigures& figures);

}  // namespace claimpad
