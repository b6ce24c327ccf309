#include "report/report_figures.h"

#include <algorithm>

#include "core/amount.h"

namespace claimpad::report {

namespace {

bool blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\0'; });
}

// Beyond the range every amount keeps, an amount cannot have been typed or
// kept by the main program: only damage puts one there.
bool amounts_in_range(const BillingFile& file) {
  if (!amount_in_range(file.total_charges)) return false;
  return std::all_of(file.payment_lines.begin(), file.payment_lines.end(),
                     [](const PaymentLine& line) {
                       return amount_in_range(line.insurance_payment) &&
                              amount_in_range(line.own_payment);
                     });
}

bool amounts_all_zero(const BillingFile& file) {
  if (file.total_charges != 0) return false;
  return std::all_of(file.payment_lines.begin(), file.payment_lines.end(),
                     [](const PaymentLine& line) {
                       return line.insurance_payment == 0 && line.own_payment == 0;
                     });
}

FileFigures figures_of(const BillingFile& file) {
  FileFigures figures;
  figures.charges = whole_cents(file.total_charges);
  for (const PaymentLine& line : file.payment_lines) {
    figures.insurance += whole_cents(line.insurance_payment);
    figures.own += whole_cents(line.own_payment);
  }
  figures.balances = running_balances(file);
  figures.open = whole_cents(figures.balances[payment_line_count]);
  return figures;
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
    if (!decode_stored_amounts(record, file) || !amounts_in_range(file)) {
      if (damaged) damaged(record.number);
      return;
    }
    if (amounts_all_zero(file) && stored_texts_are_blank(record)) return;
    const FileFigures figures = figures_of(file);
    counted(ScannedFile(record, file, figures));
  });
}

}  // namespace claimpad::report
