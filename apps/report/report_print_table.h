// A report as `tallyrun --print` gives it: a table of columns and rows,
// written as text, CSV or JSON.
//
// Each column has a key (the CSV header and the JSON member) and a heading
// (the text format, as the screen names it). A cell is a stored text (code
// page 437, written as UTF-8 without its outer blanks), a count, an
// amount in whole cents, a list of numbers, or none (a figure the row does
// not have, such as the age of a file with no date). Total rows stand where
// the screen shows them; the text format shows them there, JSON lists them
// apart under "totals", and CSV leaves them out, so the sum of a CSV column
// is the total and no row counts twice.
//
//   text  the title, then the headings and the rows in aligned columns (a
//         table of one record, the summary, as one "LABEL  figure" line per
//         column); amounts with thousands commas
//   csv   RFC 4180: a header of the keys, then one line per row, ended by
//         CR LF; amounts with two decimals and no commas
//   json  one object: "report", "title", "drive", "as_of" (YYYY-MM-DD),
//         "rows" and "totals", each row an object of its columns; amounts
//         are strings with two decimals ("-1234.50"), so no reader rounds
//         them through a float; counts are numbers; none is null
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/calendar_date.h"
#include "core/cents.h"

namespace claimpad::report {

enum class CellKind { text, count, amount, numbers, none };

struct PrintCell {
  CellKind kind = CellKind::none;
  std::string text;           // text; for none, what the text format shows
  long long number = 0;       // count, amount (whole cents)
  std::vector<int> numbers;   // numbers

  static PrintCell of_text(std::string_view cp437) { return {CellKind::text, std::string(cp437), 0, {}}; }
  static PrintCell of_count(long long count) { return {CellKind::count, {}, count, {}}; }
  static PrintCell of_amount(Cents cents) { return {CellKind::amount, {}, cents, {}}; }
  static PrintCell of_numbers(std::vector<int> numbers) {
    return {CellKind::numbers, {}, 0, std::move(numbers)};
  }
  static PrintCell of_none(std::string_view shown) { return {CellKind::none, std::string(shown), 0, {}}; }
};

struct PrintColumn {
  std::string_view key;
  std::string_view heading;
  bool text = false;  // left-aligned in the text format (else right-aligned)
};

struct PrintRow {
  std::vector<PrintCell> cells;  // one per column
  bool total = false;
};

struct PrintTable {
  std::string_view report;   // the name it is asked for by
  std::string title;         // as the screen's title bar has it
  std::vector<PrintColumn> columns;
  std::vector<PrintRow> rows;
  bool one_record = false;   // the summary: one row, shown as label lines
  std::string_view nothing;  // the text format's line when there are no rows
};

enum class PrintFormat { text, csv, json };

// Where and as of when the report was made, for its title and JSON.
struct PrintContext {
  char drive;
  CalendarDate today;
};

std::string format_table(const PrintTable& table, PrintFormat format, const PrintContext& context);

}  // namespace claimpad::report
