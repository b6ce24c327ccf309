// The columns of the export's two tables, each in one place: the payment
// lines (CLAIMS-C.CSV and the workbook's Payments sheet) and the billing
// files (BILLS-C.CSV and its Bills sheet). A new column is one row of its
// table; the CSV files and the workbook take every column from here, so
// they always agree cell by cell.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "core/calendar_date.h"
#include "core/cents.h"
#include "store/billing_file.h"
#include "store/file_figures.h"

namespace claimpad::report {

// What one row is made from: a billing file with its figures, and for a
// payment row the line it shows (0 for the one row of a file whose lines
// hold nothing).
struct ExportRow {
  int number = 0;
  const BillingFile& file;
  const FileFigures& figures;
  CalendarDate today;
  int line = 0;
};

// How a column's cells are written: a whole number; a stored text (code
// page 437); a stored text that names something by its digits, such as a
// check number, so a spreadsheet keeps it as text with its leading zeros; an
// amount in whole cents; a calendar date (ISO in the CSV files, a real
// date in the workbook); a plain ASCII word.
enum class ExportKind { number, text, code, amount, date, word };

// One cell: `empty`, or the member its column's kind names.
struct ExportCell {
  bool empty = false;
  long long number = 0;   // number; amount in cents
  std::string_view text;  // text and code as stored; word
  CalendarDate date;
};

struct ExportColumn {
  std::string_view name;
  ExportKind kind;
  double width;   // in the workbook, in characters
  bool per_file;  // the same on every row of a billing file
  ExportCell (*cell)(const ExportRow& row);
};

using ExportColumns = std::span<const ExportColumn>;

// One row per payment line that holds anything, or one for a file none
// of whose lines does (its line fields empty, its charges as the balance).
extern const ExportColumns payment_columns;
// One row per billing file.
extern const ExportColumns bill_columns;

// The index of the named column in its table (the workbook's formulas
// name columns by it); the table's size when there is none.
std::size_t column_index(ExportColumns columns, std::string_view name);

// Calls each(row, first_of_file) for the payment rows of a billing file:
// one per payment line that holds anything, in line order, or the one row
// of no line. Returns how many.
template <typename Each>
int for_each_payment_row(const ExportRow& file_row, Each&& each) {
  ExportRow row = file_row;
  int rows = 0;
  for (int k = 1; k <= payment_line_count; ++k) {
    if (!holds_anything(row.file.line(k))) continue;
    row.line = k;
    each(static_cast<const ExportRow&>(row), rows == 0);
    ++rows;
  }
  if (rows > 0) return rows;
  row.line = 0;
  each(static_cast<const ExportRow&>(row), true);
  return 1;
}

// "open", "settled" or "credit".
std::string_view state_word(Standing standing);

}  // namespace claimpad::report
