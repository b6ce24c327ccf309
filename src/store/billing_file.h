// One billing file: the header of one treatment, its account number and its
// nine payment lines, and the running balance that every line leaves open.
// Every amount is held exact to the cent (core/amount.h).
#pragma once

#include <array>
#include <string>

#include "store/follow_up.h"

namespace claimpad {

struct PaymentLine {
  std::string date;
  std::string check_number;
  double insurance_payment = 0;
  double own_payment = 0;
};

inline constexpr int payment_line_count = 9;

// The working copy of one billing file. Text fields hold what was typed
// until a load replaces them with their full stored width.
struct BillingFile {
  std::string date;
  std::string patient;
  std::string reason;
  std::string provider;
  double total_charges = 0;
  std::string account_number;
  std::array<PaymentLine, payment_line_count> payment_lines;  // line k is payment_lines[k - 1]
  FollowUp follow_up;

  PaymentLine& line(int k) { return payment_lines[k - 1]; }
  const PaymentLine& line(int k) const { return payment_lines[k - 1]; }
};

// The store holds at most this many: the count must fit a 16-bit integer.
inline constexpr int max_billing_files = 32767;

// Blanks the texts (each as wide as the field table says), zeroes the
// amounts and takes the follow-up data away.
void clear_billing_file(BillingFile& file);

// balance k = balance k-1 - (insurance k + own payment k), rounded to the
// cent.
double next_balance(double previous, const PaymentLine& line);

// Balance 0 is the total charges; balance k is what line k leaves open, and
// balance 9 what the billing file still has open.
using RunningBalances = std::array<double, payment_line_count + 1>;
RunningBalances running_balances(const BillingFile& file);

}  // namespace claimpad
