/*
 * Builds the rows of a comma-separated table as text appended to the caller's string. A header or
 * row call walks the columns in order, and append_cell picks the format by the column's kind.
 * Cells that stay the same for a whole billing file are formatted on its first row, kept, and
 * copied into its later rows, so a row must be flagged as first whenever the file changes.
 */
#include "report/report_csv.h"

#include <charconv>

#include "console/cp437.h"
#include "core/calendar_date.h"
#include "core/cents.h"

namespace claimpad::report {

namespace {

constexpr std::string_view row_end = "\r\n";

std::string_view without_trailing_blanks(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

void append_cell(std::string& out, ExportKind kind, const ExportCell& cell) {
  if (cell.empty) return;
  switch (kind) {
    case ExportKind::number: {
      char digits[24];
      const auto end = std::to_chars(digits, digits + sizeof digits, cell.number).ptr;
      out.append(digits, end);
      break;
    }
    case ExportKind::text:
    case ExportKind::code: append_text_field(out, cell.text); break;
    case ExportKind::amount: append_cents_text(out, cell.number, false); break;
    case ExportKind::date: append_iso_text(out, cell.date); break;
    // A word goes out as it stands, neither converted nor quoted, so it must not hold a comma or a
    // quote.
    case ExportKind::word: out += cell.text; break;
  }
}

// Printable ASCII is itself in UTF-8, so it goes over in runs; only the
// other codes (and, in a quoted field, the quotes) are looked at one by one.
void append_converted(std::string& out, std::string_view text, bool double_quotes) {
  // Start of the stretch not yet copied; each special code flushes what came before it and
  // restarts the stretch just after itself.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto code = static_cast<unsigned char>(text[i]);
    if (code >= 0x20 && code < 0x7F && (code != '"' || !double_quotes)) continue;
    out.append(text.data() + run, i - run);
    if (code == '"') {
      out += "\"\"";
    } else {
      out += cp437_utf8(code);
    }
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

}  // namespace

// No UTF-8 glyph holds a comma or a quote, so the stored text alone says
// whether the field needs quotes.
void append_text_field(std::string& out, std::string_view cp437_text) {
  const std::string_view text = without_trailing_blanks(cp437_text);
  if (text.find_first_of(",\"") == std::string_view::npos) {
    append_converted(out, text, false);
    return;
  }
  out += '"';
  append_converted(out, text, true);
  out += '"';
}

void append_utf8_text(std::string& out, std::string_view cp437_text) {
  append_converted(out, without_trailing_blanks(cp437_text), false);
}

void CsvTable::append_header(std::string& out) const {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0) out += ',';
    out += columns_[i].name;
  }
  out += row_end;
}

void CsvTable::append_row(std::string& out, const ExportRow& row, bool first_of_file) {
  if (first_of_file) {
    file_cells_.clear();
    ends_.clear();
    for (const ExportColumn& column : columns_) {
      if (column.per_file) append_cell(file_cells_, column.kind, column.cell(row));
      // Recorded for every column, also one that is not per file, so that ends_ shares its index
      // with columns_. With a per-file 12, a per-row cell and a per-file AB the ends are 2, 2, 4,
      // and the third cell is cut from 2 to 4.
      ends_.push_back(file_cells_.size());
    }
  }
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0) out += ',';
    const ExportColumn& column = columns_[i];
    if (column.per_file) {
      const std::size_t start = i == 0 ? 0 : ends_[i - 1];
      out.append(file_cells_, start, ends_[i] - start);
    } else {
      append_cell(out, column.kind, column.cell(row));
    }
  }
  out += row_end;
}

}  // namespace claimpad::report
