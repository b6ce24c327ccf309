#include "report/report_figures.h"

#include <algorithm>
#include <optional>

namespace claimpad::report {

namespace {

bool blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\0'; });
}

// The range every amount keeps (core/amount.h), in whole cents: for an
// amount held at a cent the two say the same.
constexpr Cents largest_cents = 99999999;

bool in_range(Cents cents) { return cents <= largest_cents && cents >= -largest_cents; }

// The figures of a billing file whose amounts were decoded, or nothing when
// one of them lies outside the range every amount keeps: the main program
// never types or keeps one, so only damage puts it there.
std::optional<FileFigures> figures_of(const BillingFile& file) {
  FileFigures figures;
  figures.charges = whole_cents(file.total_charges);
  bool whole = in_range(figures.charges);
  for (const PaymentLine& line : file.payment_lines) {
    const Cents insurance = whole_cents(line.insurance_payment);
    const Cents own = whole_cents(line.own_payment);
    whole = whole && in_range(insurance) && in_range(own);
    figures.insurance += insurance;
    figures.own += own;
  }
  if (!whole) return std::nullopt;
  figures.balances = running_balances(file);
  figures.open = whole_cents(figures.balances[payment_line_count]);
  return figures;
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

const BillingFile& ScannedFile::file() const {
  if (!texts_decoded_) {
    decode_stored_texts(record_, file_);
    texts_decoded_ = true;
  }
  return file_;
}

void scan_store(Program& program, const std::function<void(const ScannedFile&)>& counted,
                const std::function<void(int number)>& damaged) {
  if (program.drive_prefix.empty()) throw NoDataDrive{};
  StoreReader reader(program.file_system, program.drives);
  reader.open(program.drive_prefix);
  BillingFile& file = program.working;
  reader.read_all([&](const StoredRecord& record) {
    std::optional<FileFigures> figures;
    if (decode_stored_amounts(record, file)) figures = figures_of(file);
    if (!figures) {
      if (damaged) damaged(record.number);
      return;
    }
    if (deleted(file, *figures, record)) return;
    counted(ScannedFile(record, file, *figures, reader.billing_file_count()));
  });
}

}  // namespace claimpad::report
