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

#include "core/cents.h"
#include "store/billing_file.h"
#include "store/store_reader.h"

namespace claimpad {

struct FileFigures {
  Cents charges = 0;
  Cents insurance = 0;  // of all nine lines
  Cents own = 0;
  Cents open = 0;       // the balance after line 9
  RunningBalances balances{};

  Cents paid() const { return insurance + own; }
};

// Open above 0, settled at 0, in credit below 0.
enum class Standing { open, settled, in_credit };
Standing standing_of(const FileFigures& figures);

// The running balances of the billing file (running_balances) and its open
// balance, into figures whose amounts are made.
void add_balances(const BillingFile& file, FileFigures& figures);

// What a pass makes of one stored record: a billing file to count (its
// amounts decoded into `file`, its figures but the balances into
// `figures`), a deleted one, or a damaged one.
enum class RecordKind { counted, deleted, damaged };
RecordKind classify_record(const StoredRecord& record, BillingFile& file, FileFigures& figures);

}  // namespace claimpad
