#include "store/file_figures.h"

namespace claimpad {

Standing standing_of(const FileFigures& figures) {
  if (figures.open > 0) return Standing::open;
  return figures.open == 0 ? Standing::settled : Standing::in_credit;
}

RecordKind classify_record(const StoredRecord& record, FileFigures& figures) {
  const StoredCents& cents = figures.amounts;
  if (!decode_stored_cents(record, figures.amounts)) return RecordKind::damaged;
  // Each running balance is the one before less the line's two payments,
  // rounded to the cent. All three are held at their cents and within
  // range, so the difference lies within a millionth of a cent of the
  // difference of their cents, and the rounding gives that: in whole cents
  // the balances are plain differences, and rounding nothing.
  figures.charges = cents[0];
  figures.insurance = 0;
  figures.own = 0;
  figures.balances[0] = cents[0];
  Cents any_amount = cents[0];
  for (std::size_t k = 1; k <= payment_line_count; ++k) {
    const Cents insurance = cents[2 * k - 1];
    const Cents own = cents[2 * k];
    figures.insurance += insurance;
    figures.own += own;
    figures.balances[k] = figures.balances[k - 1] - (insurance + own);
    any_amount |= insurance | own;
  }
  figures.open = figures.balances[payment_line_count];
  // A deleted billing file: every amount 0 and every text blank.
  if (any_amount == 0 && stored_texts_are_blank(record)) return RecordKind::deleted;
  return RecordKind::counted;
}

}  // namespace claimpad
