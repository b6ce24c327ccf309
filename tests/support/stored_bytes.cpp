/*
 * Turns billing files given as plain values into the bytes of the part files. billing_file starts
 * from a cleared file, with_line adds payments, and part_bytes walks the field table to encode the
 * result. Amounts are not checked on the way, which lets a NaN or 1E39 reach the store.
 */
#include "support/stored_bytes.h"

#include "store/billing_layout.h"
#include "store/billing_record.h"
#include "store/record_file.h"

namespace claimpad::testing {

namespace {

std::string stored_text(std::string text, int width) {
  text.resize(static_cast<std::size_t>(width), ' ');
  return text;
}

}  // namespace

BillingFile billing_file(const std::string& date, const std::string& patient,
                         const std::string& reason, const std::string& provider,
                         double total_charges, const std::string& account) {
  BillingFile file = deleted_file();
  file.date = date;
  file.patient = patient;
  file.reason = reason;
  file.provider = provider;
  file.total_charges = total_charges;
  file.account_number = account;
  return file;
}

// Takes and returns the file by value, so calls can be nested to fill several lines. The whole
// line `k` is replaced.
BillingFile with_line(BillingFile file, int k, const std::string& date, const std::string& check,
                      double insurance, double own) {
  file.line(k) = {date, check, insurance, own};
  return file;
}

BillingFile deleted_file() {
  BillingFile file;
  clear_billing_file(file);
  return file;
}

// Each file adds one record to every part, so the n-th file is record n in all of them, and no
// files give empty parts.
std::vector<std::string> part_bytes(const std::vector<BillingFile>& files) {
  std::vector<std::string> parts(part_files.size());
  for (const BillingFile& file : files) {
    for (std::size_t p = 0; p < part_files.size(); ++p) {
      const PartFile& part = part_files[p];
      for (std::size_t f = 0; f < part.field_count; ++f) {
        const RecordField& field = part.fields[f];
        // The width must come from the table even for short texts, or all later fields would
        // shift.
        parts[p] += is_amount(field.kind) ? encode_double(amount_field(file, field))
                                          : stored_text(text_field(file, field), width_of(field.kind));
      }
    }
  }
  return parts;
}

}  // namespace claimpad::testing
