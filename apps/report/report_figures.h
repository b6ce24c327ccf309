// The pass over the store that gives every report its billing files and
// their figures (store/file_figures.h); report_shares.h cuts the same pass
// into shares on threads for the reports that merge.
//
// A pass reads the whole store once (store/store_reader.h). A deleted
// billing file is left out, a damaged one only counted by its number, and
// every other billing file is given to the screen with its figures.
#pragma once

#include <utility>

#include "report/report_program.h"
#include "store/file_figures.h"
#include "store/store_reader.h"

namespace claimpad::report {

// A billing file met on a pass. Its figures are always made (in whole
// cents, which costs a few additions); the billing file itself, texts and
// amounts, only when a screen first asks for it, so a screen that shows
// one or two texts copies nothing.
class ScannedFile {
 public:
  ScannedFile(const StoredRecord& record, BillingFile& file, const FileFigures& figures,
              int billing_file_count)
      : record_(record), file_(file), figures_(figures), billing_file_count_(billing_file_count) {}

  int number() const { return record_.number; }
  // How many billing files the pass reads in all (deleted and damaged ones
  // too): what a screen that keeps one entry per file reserves at once, so
  // its table is never copied to grow.
  int billing_file_count() const { return billing_file_count_; }
  const FileFigures& figures() const { return figures_; }
  // One text as stored (place_of in store/store_reader.h), decoding nothing.
  std::string_view text(const FieldPlace& place) const { return stored_field(record_, place); }
  // Its record of the seventh part (store/follow_up.h), empty when the store
  // has none.
  std::string_view follow_up() const { return record_.follow_up; }
  // The whole billing file, texts, amounts and follow-up data decoded.
  const BillingFile& file() const;

 private:
  const StoredRecord& record_;
  BillingFile& file_;
  const FileFigures& figures_;
  int billing_file_count_;
  mutable bool decoded_ = false;
};

// Thrown by a pass when no data drive is chosen yet (DRIVE.DAT names none).
struct NoDataDrive {};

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
    switch (classify_record(record, figures)) {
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
