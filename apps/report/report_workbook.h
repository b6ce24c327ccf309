// The export's workbook, CLAIMS-C.XLSX, written by libxlsxwriter: a
// Summary sheet whose figures are formulas over the Bills sheet, the Bills
// and Payments sheets (the cells of BILLS-C.CSV and CLAIMS-C.CSV, from the
// same column tables), and an Aging sheet of the open files, its figures
// formulas over Bills too. Each formula also carries its result, so a
// spreadsheet that does not recalculate on opening shows the same figures.
//
// Amounts are numbers shown as #,##0.00; ISO dates are real dates (from
// 1900-03-01 on, where every spreadsheet agrees on them; earlier ones stay
// ISO text); stored texts are UTF-8 text, check and account numbers
// included, so their leading zeros stay. Every sheet has a frozen header
// row, an autofilter over its table and columns wide enough for its fields.
//
// The library keeps only one row of each sheet in memory and writes the
// others to its own temporary files, in the folder it is given; it writes
// the workbook itself, by name, when it is finished.
#pragma once

#include <memory>
#include <string>

#include "core/calendar_date.h"
#include "report/report_export_columns.h"

namespace claimpad::report {

class ExportWorkbook {
 public:
  // A new workbook to be written at `path`, with the library's temporary
  // files in `temporary_folder`, for the drive named (such as "C:").
  ExportWorkbook(const std::string& path, const std::string& temporary_folder,
                 std::string_view drive, CalendarDate today);
  ~ExportWorkbook();
  ExportWorkbook(const ExportWorkbook&) = delete;
  ExportWorkbook& operator=(const ExportWorkbook&) = delete;

  // A billing file: its row of Bills, its rows of Payments.
  void add_billing_file(const ExportRow& row);
  // The Summary and the Aging sheet, then the workbook written out: an
  // empty text, or what the library said went wrong (also when it could
  // not even begin).
  std::string finish(int damaged_records);

 private:
  struct Sheets;
  std::unique_ptr<Sheets> sheets_;
};

}  // namespace claimpad::report
