// One billing file across the six part files of the store.
//
// Billing file k is record k of PART11.CLM to PART66.CLM on the data drive
// (billing_layout.h). Every write goes through all six part files in the
// order 1 to 6 at one record number, is made durable, and closes the store;
// the caller then opens it again. The store draws nothing: a screen shows
// its SAVING or DELETING banner first and then calls the store.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "store/billing_file.h"
#include "store/billing_layout.h"
#include "store/billing_record.h"
#include "store/record_file.h"

namespace claimpad {

class BillingStore {
 public:
  explicit BillingStore(RecordFiles& files) : files_(files) {}

  // Opens the six part files of the drive ("A:", "B:" or "C:"), in the order
  // 1 to 6, creating missing ones empty, and declares their layouts.
  void open(std::string_view drive_prefix);
  // The same for reading only, shared with other readers: the part files
  // must exist, and no writer may hold them meanwhile.
  void open_for_reading(std::string_view drive_prefix);
  void close_all() { files_.close_file(0); }

  // The length of the first part file over its record length, rounded;
  // RunTimeError 34 above 32767.
  int count_billing_files();
  void load_billing_file(BillingFile& file, double k);
  // Writes the file as record count + 1 (RunTimeError 11 before any write
  // when the store is full), closes the store and clears the file.
  void append_billing_file(BillingFile& file, int billing_file_count);
  // Writes the file over record k, closes the store and clears the file.
  void rewrite_billing_file(BillingFile& file, double k);
  // Clears the file and writes it over record k: a deleted billing file
  // keeps its number as blanks and zeros. Closes the store.
  void delete_billing_file(BillingFile& file, double k);

 private:
  void open_parts(std::string_view drive_prefix, int access_code);
  void write_record(double k);

  RecordFiles& files_;
  // The record fields, bound to the six layouts in part order; separate
  // from the working copy.
  RecordFields fields_;
};

}  // namespace claimpad
