// One billing file across the six part files of the store.
//
// Billing file k is record k of PART11.CLM to PART66.CLM on the data drive
// (billing_layout.h). Every write goes through all six part files in the
// order 1 to 6 at one record number, inside the rollback journal
// (journal.h), so it is whole or not there at all; it is made durable, and
// closes the store; the caller then opens it again. The store draws
// nothing: a screen shows its SAVING or DELETING banner first and then
// calls the store.
//
// Every open checks that the six parts hold the same whole number of
// records, after rolling back a save that did not finish. A store that
// fails the check is refused with RunTimeError 21 at the open (the parts
// are closed again and nothing is written); its notice names the part out
// of line and its length.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "store/billing_file.h"
#include "store/billing_layout.h"
#include "store/billing_record.h"
#include "store/journal.h"
#include "store/store_shape.h"
#include "store/record_file.h"

namespace claimpad {

class BillingStore {
 public:
  explicit BillingStore(RecordFiles& files) : files_(files) {}

  // Opens the six part files of the drive ("A:", "B:" or "C:"), in the order
  // 1 to 6, creating missing ones empty when no part holds anything, rolls
  // back or discards a journal, checks the parts, and declares their
  // layouts.
  void open(std::string_view drive_prefix);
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
  void open_parts(std::string_view drive_prefix);
  void check_agreement(std::string_view drive_prefix);
  void declare_layouts();
  // Closes the store and raises 21 at the open with the notice.
  [[noreturn]] void refuse(std::string notice);
  [[noreturn]] void refuse_shape(const StoreShape& shape, const std::string& part_path,
                                 std::string_view drive_prefix);
  OpenParts open_parts_view();
  void declare_follow_up_layout();
  void encode_for_write(const BillingFile& file);
  void make_follow_up_part(const OpenPart& part, const SavedPart& first, std::string_view record,
                           double k);
  std::string journal_path();
  void write_record(double k);
  void write_record_in_journal(double k);
  void undo_write(const OpenParts& parts, const std::string& journal, const SavedParts& saved,
                  RunTimeError& error);

  RecordFiles& files_;
  // The record fields, bound to the six layouts in part order; separate
  // from the working copy.
  RecordFields fields_;
  // The record of the seventh part, bound to its one field, and whether the
  // billing file being written holds follow-up data.
  std::string follow_up_record_;
  bool follow_up_set_ = false;
  std::string drive_prefix_;
};

}  // namespace claimpad
