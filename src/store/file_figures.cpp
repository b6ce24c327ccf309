#include "store/file_figures.h"

#include <algorithm>

#include "core/amount.h"

namespace claimpad {

namespace {

// The figures of a billing file whose amounts were decoded and are none of
// them damaged (all but the balances): each within the range every amount
// keeps, so its whole cents can be held.
void add_amounts(const BillingFile& file, FileFigures& figures) {
  figures.charges = whole_cents(file.total_charges);
  figures.insurance = 0;
  figures.own = 0;
  for (const PaymentLine& line : file.payment_lines) {
    figures.insurance += whole_cents(line.insurance_payment);
    figures.own += whole_cents(line.own_payment);
  }
}

// A deleted billing file: every amount 0 and every text blank.
bool deleted(const BillingFile& file, const FileFigures& figures, const StoredRecord& record) {
  if (figures.charges != 0 || figures.insurance != 0 || figures.own != 0) return false;
  const bool amounts_zero =
      std::all_of(file.payment_lines.begin(), file.payment_lines.end(), [](const PaymentLine& line) {
        return line.insurance_payment == 0 && line.own_payment == 0;
      });
  return amounts_zero && stored_texts_are_blank(record);
}

}  // namespace

Standing standing_of(const FileFigures& figures) {
  if (figures.open > 0) return Standing::open;
  return figures.open == 0 ? Standing::settled : Standing::in_credit;
}

void add_balances(const BillingFile& file, FileFigures& figures) {
  figures.balances = running_balances(file);
  figures.open = whole_cents(figures.balances[payment_line_count]);
}

RecordKind classify_record(const StoredRecord& record, BillingFile& file, FileFigures& figures) {
  if (!decode_stored_amounts(record, file)) return RecordKind::damaged;
  add_amounts(file, figures);
  return deleted(file, figures, record) ? RecordKind::deleted : RecordKind::counted;
}

}  // namespace claimpad
