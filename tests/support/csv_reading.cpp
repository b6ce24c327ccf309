/*
 * Walks the text once, a character at a time, gathering characters into a field, fields into a row
 * and rows into the result, with one flag for being inside quotes.
 */
#include "support/csv_reading.h"

namespace claimpad::testing {

std::vector<std::vector<std::string>> read_csv(std::string_view text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  bool field_started = false;
  const auto end_row = [&] {
    row.push_back(field);
    rows.push_back(row);
    row.clear();
    field.clear();
    field_started = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        // Skipping the second quote keeps it from closing the field: "a""b" gives a"b.
        field += '"';
        ++i;
      } else {
        quoted = false;
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
      field_started = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
      field_started = true;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // the CR of a CR LF
    } else if (c == '\n') {
      end_row();
    } else {
      field += c;
      field_started = true;
    }
  }
  // Keeps a last row that has no line end; after a final LF both tests are false, so no empty row
  // is added.
  if (field_started || !row.empty()) end_row();
  return rows;
}

}  // namespace claimpad::testing
