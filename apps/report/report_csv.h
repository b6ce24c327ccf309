// The rows of the export's CSV files, CLAIMS-C.CSV and BILLS-C.CSV, as
// RFC 4180 has them: fields separated by commas, a field that holds a comma
// or a quote in quotes with its quotes doubled, and every row, the last one
// too, ended with CR LF; UTF-8 without a byte-order mark. Texts have their
// trailing blanks dropped and go from code page 437 to UTF-8 (a control
// code is its glyph, so no row is ever broken by one); amounts have two
// decimals and no commas; dates are ISO (2026-03-05). The columns are the
// export's tables (report_export_columns.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/report_export_columns.h"

namespace claimpad::report {

// Appends one field (without the comma before it): a stored code page 437
// text as the rules above say.
void append_text_field(std::string& out, std::string_view cp437_text);

// Appends a stored code page 437 text as every export file holds it: its
// trailing blanks dropped, in UTF-8, not quoted.
void append_utf8_text(std::string& out, std::string_view cp437_text);

// One table's rows. The cells of the columns that are the same on every
// row of a billing file are made once, when its first row is.
class CsvTable {
 public:
  explicit CsvTable(ExportColumns columns) : columns_(columns) {}

  // The column names, and the row end.
  void append_header(std::string& out) const;
  // Appends one row; `first_of_file` on the first row of each billing file.
  void append_row(std::string& out, const ExportRow& row, bool first_of_file);

 private:
  ExportColumns columns_;
  std::string file_cells_;          // the cells made once per billing file, one after another
  std::vector<std::size_t> ends_;   // where each column's cell ends in file_cells_
};

}  // namespace claimpad::report
