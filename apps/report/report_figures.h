// The figures of one billing file that every report adds up, and the one
// pass over the store that gives them.
//
// A pass reads the whole store once (store/store_reader.h). A deleted
// billing file (every text blank, every amount 0) is left out. A damaged one
// (an amount that is not a number, lies beyond single precision, or lies
// outside the range every amount keeps) is only counted by its number. Every
// other billing file is given to the screen with its figures: its amounts
// and running balances exactly as the main program holds them (loaded
// amounts rounded to the cent, running_balances), in whole cents.
#pragma once

#include <utility>

#include "core/cents.h"
#include "report/report_program.h"
#include "store/billing_file.h"
#include "store/store_reader.h"

namespace claimpad::report {

struct FileFigures {
  Cents charges = 0;
  Cents insurance = 0;  // of all nine lines
  Cents own = 0;
  Cents open = 0;       // the balance after line 9
  RunningBalances balances{};

  Cents paid() const { return insurance + own; }
};

// Open above 0, settled at 0, in credit below 0.
enum class Standing { open, settled, in_credit };
Standing standing_of(const FileFigures& figures);

// Whether a payment line holds anything: a date, a check number or a
// payment that is not 0.
bool holds_anything(const PaymentLine& line);

// The running balances of the billing file (running_balances) and its open
// balance, into figures whose amounts are made.
void add_balances(const BillingFile& file, FileFigures& figures);

// A billing file met on a pass. Its amounts are always decoded; its texts
// only when a screen first asks for all of them, so a screen that shows one
// or two of them copies nothing; and its running balances only when a
// screen first asks for its figures, so the by-year screen, which adds up
// payment lines, rounds no balance.
class ScannedFile {
 public:
  ScannedFile(const StoredRecord& record, BillingFile& file, FileFigures& figures,
              int billing_file_count)
      : record_(record), file_(file), figures_(figures), billing_file_count_(billing_file_count) {}

  int number() const { return record_.number; }
  // How many billing files the pass reads in all (deleted and damaged ones
  // too): what a screen that keeps one entry per file reserves at once, so
  // its table is never copied to grow.
  int billing_file_count() const { return billing_file_count_; }
  const FileFigures& figures() const {
    if (!balanced_) {
      add_balances(file_, figures_);
      balanced_ = true;
    }
    return figures_;
  }
  // One text as stored (place_of in store/store_reader.h), decoding nothing.
  std::string_view text(const FieldPlace& place) const { return stored_field(record_, place); }
  // The whole billing file, texts decoded.
  const BillingFile& file() const;
  // The billing file with its amounts only (its texts are of another file).
  const BillingFile& file_amounts() const { return file_; }

 private:
  const StoredRecord& record_;
  BillingFile& file_;
  FileFigures& figures_;
  int billing_file_count_;
  mutable bool texts_decoded_ = false;
  mutable bool balanced_ = false;
};

// Thrown by a pass when no data drive is chosen yet (DRIVE.DAT names none).
struct NoDataDrive {};

// What a pass makes of one stored record: a billing file to count (its
// amounts decoded into `file`, its figures but the balances into
// `figures`), a deleted one, or a damaged one.
enum class RecordKind { counted, deleted, damaged };
RecordKind classify_record(const StoredRecord& record, BillingFile& file, FileFigures& figures);

// One pass over the store of the chosen drive: `counted(const ScannedFile&)`
// gets every billing file that is neither deleted nor damaged,
// `damaged(int number)` the number of every damaged one, both in file
// order. Templates, so that a screen's own work on each of a full store's
// billing files is not a call through a pointer.
template <typename Counted, typename Damaged>
void scan_store(Program& program, Counted&& counted, Damaged&& damaged) {
  if (program.drive_prefix.empty()) throw NoDataDrive{};
  StoreReader& reader = program.reader;
  // Closed however the pass ends, so no lock outlives it.
  struct Closing {
    StoreReader& reader;
    ~Closing() { reader.close(); }
  } closing{reader};
  reader.open(program.drive_prefix);
  BillingFile& file = program.working;
  FileFigures figures;
  reader.read_all([&](const StoredRecord& record) {
    switch (classify_record(record, file, figures)) {
      case RecordKind::counted: {
        const ScannedFile scanned(record, file, figures, reader.billing_file_count());
        counted(scanned);
        break;
      }
      case RecordKind::deleted: break;
      case RecordKind::damaged: damaged(record.number); break;
    }
  });
}

template <typename Counted>
void scan_store(Program& program, Counted&& counted) {
  scan_store(program, std::forward<Counted>(counted), [](int) {});
}

}  // namespace claimpad::report
