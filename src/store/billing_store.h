// One billing file across the six part files of the store.
//
// Billing file k is record k of PART11.CLM to PART66.CLM (record lengths 93,
// 78, 78, 52, 72 and 15) on the data drive. Every write goes through all six
// part files in the order 1 to 6 at one record number, is made durable, and
// closes the store; the caller then opens it again.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "store/record_file.h"

namespace claimpad {

class TextScreen;

struct PaymentLine {
  std::string date;
  std::string check_number;
  float insurance_payment = 0;
  float own_payment = 0;
};

// The working copy of one billing file. Text fields hold what was typed
// until a load replaces them with their full stored width.
struct BillingFile {
  std::string date;
  std::string patient;
  std::string reason;
  std::string provider;
  float total_charges = 0;
  std::string account_number;
  std::array<PaymentLine, 9> payment_lines;  // payment line k is payment_lines[k - 1]

  PaymentLine& line(int k) { return payment_lines[k - 1]; }
  const PaymentLine& line(int k) const { return payment_lines[k - 1]; }
};

inline constexpr int max_billing_files = 32767;

// Blanks the texts and zeroes the amounts.
void clear_billing_file(BillingFile& file);

class BillingStore {
 public:
  explicit BillingStore(RecordFiles& files) : files_(files) {}

  // Opens the six part files of the drive ("A:", "B:" or "C:"), in the order
  // 1 to 6, creating missing ones empty, and declares their layouts.
  void open(std::string_view drive_prefix);
  void close_all() { files_.close_file(0); }

  // The length of the first part file divided by 93, rounded; RunTimeError
  // 34 above 32767.
  int count_billing_files();
  void load_billing_file(BillingFile& file, double k);
  // Writes the file as record count + 1 (RunTimeError 11 before any write
  // when the store is full), closes the store and clears the file.
  void append_billing_file(BillingFile& file, int billing_file_count);
  // Shows the SAVING or DELETING banner on row 24, writes the file over
  // record k, closes the store and, unless deleting, clears the file.
  void rewrite_billing_file(TextScreen& screen, BillingFile& file, double k, bool delete_pending);
  // Clears the file and rewrites record k with it under the DELETING banner.
  void delete_billing_file(TextScreen& screen, BillingFile& file, double k);

 private:
  // Copies the working copy into the record fields.
  void encode_billing_file(const BillingFile& file);
  void write_record(double k);

  RecordFiles& files_;
  // The record fields, bound to the six layouts; separate from the working copy.
  std::array<std::string, 42> fields_;
};

}  // namespace claimpad
