#include "store/file_figures.h"

#include <algorithm>

#include "core/amount.h"

namespace claimpad {

namespace {

bool blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\0'; });
}

// The range every amount keeps (core/amount.h), in whole cents: for an
// amount held at a cent the two say the same.
// The whole cents of an amount that keeps the range every amount keeps
// (core/amount.h), and 0 with `whole` cleared for one that does not: its
// cents could not even be held (1e38 is far beyond 64 bits).
Cents checked_cents(double held, bool& whole) {
  const bool in_range = amount_in_range(held);
  whole &= in_range;
  return whole_cents(in_range ? held : 0.0);
}

// The figures of a billing file whose amounts were decoded (all but the
// balances), or false when one of them lies outside the range every amount
// keeps: the main program never types or keeps one, so only damage puts it
// there. Every amount is looked at whatever the others hold, so the loop
// has no branch.
bool figures_of(const BillingFile& file, FileFigures& figures) {
  bool whole = true;
  const Cents charges = checked_cents(file.total_charges, whole);
  Cents insurance = 0;
  Cents own = 0;
  for (const PaymentLine& line : file.payment_lines) {
    insurance += checked_cents(line.insurance_payment, whole);
    own += checked_cents(line.own_payment, whole);
  }
  if (!whole) return false;
  figures.charges = charges;
  figures.insurance = insurance;
  figures.own = own;
  return true;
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

bool holds_anything(const PaymentLine& line) {
  return !blank(line.date) || !blank(line.check_number) || line.insurance_payment != 0 ||
         line.own_payment != 0;
}

void add_balances(const BillingFile& file, FileFigures& figures) {
  figures.balances = running_balances(file);
  figures.open = whole_cents(figures.balances[payment_line_count]);
}

RecordKind classify_record(const StoredRecord& record, BillingFile& file, FileFigures& figures) {
  if (!decode_stored_amounts(record, file) || !figures_of(file, figures)) return RecordKind::damaged;
  return deleted(file, figures, record) ? RecordKind::deleted : RecordKind::counted;
}

}  // namespace claimpad
