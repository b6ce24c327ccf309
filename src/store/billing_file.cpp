/*
 * Tests and resets the working copy of a billing file and derives its balances, which are worked
 * out from the charges and payments on each call, not kept in the file.
 */
#include "store/billing_file.h"

#include "core/amount.h"
#include "core/blank_text.h"
#include "store/billing_layout.h"

namespace claimpad {

// A cleared line holds ten blanks in each text, so a test for empty strings would count it as
// used.
bool holds_anything(const PaymentLine& line) {
  return !is_blank_text(line.date) || !is_blank_text(line.check_number) ||
         line.insurance_payment != 0 || line.own_payment != 0;
}

void clear_billing_file(BillingFile& file) {
  file.date.assign(header_date_field.blank_width, ' ');
  file.patient.assign(patient_field.blank_width, ' ');
  file.reason.assign(reason_field.blank_width, ' ');
  file.provider.assign(provider_field.blank_width, ' ');
  file.total_charges = 0;
  file.account_number.assign(account_number_field.blank_width, ' ');
  for (PaymentLine& line : file.payment_lines) {
    line.date.assign(line_date_field.blank_width, ' ');
    line.check_number.assign(check_number_field.blank_width, ' ');
    line.insurance_payment = 0;
    line.own_payment = 0;
  }
  clear_follow_up(file.follow_up);
  // Without this, bytes kept for the previous billing file would still mark amounts here as
  // damaged.
  file.damaged = DamagedAmounts{};
}

bool DamagedAmounts::any() const {
  for (const std::string& bytes : stored_) {
    if (!bytes.empty()) return true;
  }
  return false;
}

double next_balance(double previous, const PaymentLine& line) {
  return round_to_cent(previous - (line.insurance_payment + line.own_payment));
}

RunningBalances running_balances(const BillingFile& file) {
  RunningBalances balances{};
  balances[0] = file.total_charges;
  for (int k = 1; k <= payment_line_count; ++k) {
    // Ascending order matters, as each line reads the balance before it: charges 100, payments 30
    // + 20, then 10 + 0 give 100, 50, 40, and unused lines carry 40 on to balance 9.
    balances[k] = next_balance(balances[k - 1], file.line(k));
  }
  return balances;
}

}  // namespace claimpad
