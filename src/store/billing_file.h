// One billing file: the header of one treatment, its account number and its
// nine payment lines, and the running balance that every line leaves open.
// Every amount is held exact to the cent (core/amount.h).
#pragma once

#include <array>
#include <string>
#include <utility>

#include "store/follow_up.h"

namespace claimpad {

struct PaymentLine {
  std::string date;
  std::string check_number;
  double insurance_payment = 0;
  double own_payment = 0;
};

inline constexpr int payment_line_count = 9;

// Whether a payment line holds anything: a date, a check number or a
// payment that is not 0. Every used line is shown, exported and counted.
bool holds_anything(const PaymentLine& line);

// The amounts of a billing file that a load found damaged, each with its
// stored bytes. The working copy holds 0 for a damaged amount, which the
// screens mark instead of showing, until the user types it again; a save
// writes the stored bytes of the others back as they were, so only what was
// typed changes.
class DamagedAmounts {
 public:
  // Slot 0 is the total charges, slots 2k - 1 and 2k line k's insurance
  // and own payment.
  static constexpr int slot_count = 1 + 2 * payment_line_count;
  static constexpr int total_charges_slot = 0;
  static constexpr int insurance_slot(int k) { return 2 * k - 1; }
  static constexpr int own_slot(int k) { return 2 * k; }

  bool any() const;
  bool holds(int slot) const { return !stored_[slot].empty(); }
  // The stored bytes of a damaged amount; empty for a sound one.
  const std::string& stored(int slot) const { return stored_[slot]; }
  void keep(int slot, std::string bytes) { stored_[slot] = std::move(bytes); }
  // What the user typed replaces the damaged amount.
  void typed(int slot) { stored_[slot].clear(); }
  void typed_line(int k) {
    typed(insurance_slot(k));
    typed(own_slot(k));
  }

 private:
  std::array<std::string, slot_count> stored_;
};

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
  DamagedAmounts damaged;

  PaymentLine& line(int k) { return payment_lines[k - 1]; }
  const PaymentLine& line(int k) const { return payment_lines[k - 1]; }
};

// The store holds at most this many: the count must fit a 16-bit integer.
inline constexpr int max_billing_files = 32767;

// Blanks the texts (each as wide as the field table says), zeroes the
// amounts and takes the follow-up data away; nothing is damaged any more.
void clear_billing_file(BillingFile& file);

// balance k = balance k-1 - (insurance k + own payment k), rounded to the
// cent.
double next_balance(double previous, const PaymentLine& line);

// Balance 0 is the total charges; balance k is what line k leaves open, and
// balance 9 what the billing file still has open.
using RunningBalances = std::array<double, payment_line_count + 1>;
RunningBalances running_balances(const BillingFile& file);

}  // namespace claimpad
