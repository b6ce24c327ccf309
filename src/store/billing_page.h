// A page of billing files for a list, read a part at a time.
//
// A list shows a few texts of each billing file of a page and marks the
// ones with a damaged amount, so it needs the first part file (the texts
// and the first amounts) and the parts that hold the other amounts, but
// not the check numbers or the account number. Each part it needs is read
// in one read of the page's records, not one read per record. Records past
// the end of a part read as NUL bytes, as a record read does.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "store/billing_layout.h"
#include "store/billing_record.h"

namespace claimpad {

class RecordFiles;

class BillingPage {
 public:
  // The parts a page reads: the first one and those holding the payment
  // lines' amounts.
  static constexpr int parts_read = 4;

  // Reads billing files first to last (at least first) from the open parts
  // of the store, file number 1 to 6 for the parts in order. A failed read
  // is RunTimeError 21 with what the system said.
  void read(RecordFiles& files, int first, int last);

  int first() const { return first_; }
  int last() const { return last_; }
  // The stored text of a field of the first part of billing file n, at
  // its full stored width.
  std::string_view text(int n, FieldKind kind) const;
  // Whether any amount of billing file n is damaged.
  bool damaged(int n) const;

 private:
  std::string_view record(int part, int n) const;

  int first_ = 1;
  int last_ = 0;
  std::array<std::string, parts_read> bytes_;
};

}  // namespace claimpad
