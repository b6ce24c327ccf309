/*
 * Turns one report table into a single string of text, CSV or JSON. format_table picks the writer,
 * and each writer walks the rows cell by cell and switches on the cell kind. Stored text passes
 * through shown_name in each format, while amounts get thousands commas in the text format alone.
 * The writers index cells and columns with the same counter, so a row must hold one cell per
 * column, in column order. Nothing is kept between calls.
 */
#include "report/report_print_table.h"

#include <algorithm>
#include <cstdio>

#include "report/report_csv.h"
#include "store/name_key.h"

namespace claimpad::report {

namespace {

// A stored text in UTF-8, without its outer blanks (and NULs).
std::string utf8_of(std::string_view cp437) {
  std::string out;
  append_utf8_text(out, shown_name(cp437));
  return out;
}

// The separator goes only between two numbers, so 4 and 17 with ", " give "4, 17", and an empty
// list gives an empty text.
std::string numbers_text(const std::vector<int>& numbers, std::string_view between) {
  std::string text;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) text += between;
    text += std::to_string(numbers[i]);
  }
  return text;
}

// What a cell shows in the text format, its text turned into UTF-8.
std::string shown_text(const PrintCell& cell) {
  switch (cell.kind) {
    case CellKind::text: return utf8_of(cell.text);
    case CellKind::count: return std::to_string(cell.number);
    case CellKind::amount: return cents_text(cell.number, true);
    case CellKind::numbers: return numbers_text(cell.numbers, ", ");
    // Passed on as it stands: unlike a stored text, it is not converted from code page 437.
    case CellKind::none: return cell.text;
  }
  return {};
}

// The width of a UTF-8 text in terminal columns: one per character, as
// every code page 437 glyph is.
std::size_t columns_of(std::string_view text) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): C3 A9 is one column, since
  // A9 & C0 is 80.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The width so far is tracked in `used`, because line.size() counts bytes and would be too large
// after a character of several bytes.
void pad_to(std::string& line, std::size_t& used, std::size_t column) {
  if (used < column) line.append(column - used, ' ');
  used = std::max(used, column);
}

std::string title_line(const PrintTable& table, const PrintContext& context) {
  std::string line = table.title;
  line += ", DRIVE ";
  line += context.drive;
  line += ":, AS OF ";
  line += us_text(context.today);
  line += "\n\n";
  return line;
}

// Works on the whole output so far; the loop stops at the line feed before, so a line of blanks
// becomes an empty one.
void trim_line(std::string& out) {
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out += '\n';
}

std::string text_of_record(const PrintTable& table, const PrintContext& context) {
  std::string out = title_line(table, context);
  if (table.rows.empty()) return out;
  const PrintRow& row = table.rows.front();
  std::size_t label_width = 0;
  std::size_t figure_width = 0;
  std::vector<std::string> figures;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    label_width = std::max(label_width, table.columns[i].heading.size());
    figures.push_back(shown_text(row.cells[i]));
    // A list of numbers does not widen the figure column, or a long one would push every
    // right-aligned figure far from its label.
    if (row.cells[i].kind != CellKind::numbers) {
      figure_width = std::max(figure_width, columns_of(figures.back()));
    }
  }
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    // As on the screen: no list of numbers without a number in it.
    if (row.cells[i].kind == CellKind::numbers && row.cells[i].numbers.empty()) continue;
    std::string line(table.columns[i].heading);
    // label_width is the longest heading, so the count cannot wrap below zero: with 15, a heading
    // of 7 gets 10 blanks.
    line.append(label_width + 2 - line.size(), ' ');
    // A list of numbers runs on from where the figures start.
    if (row.cells[i].kind != CellKind::numbers) {
      line.append(figure_width - columns_of(figures[i]), ' ');
    }
    out += line;
    out += figures[i];
    trim_line(out);
  }
  return out;
}

// Works in two passes: every cell is converted and measured first, since the heading line already
// needs the final column widths.
std::string text_of_rows(const PrintTable& table, const PrintContext& context) {
  std::string out = title_line(table, context);
  const std::size_t count = table.columns.size();
  std::vector<std::vector<std::string>> shown;
  std::vector<std::size_t> widths(count);
  for (std::size_t i = 0; i < count; ++i) widths[i] = table.columns[i].heading.size();
  for (const PrintRow& row : table.rows) {
    std::vector<std::string>& texts = shown.emplace_back();
    for (std::size_t i = 0; i < count; ++i) {
      texts.push_back(shown_text(row.cells[i]));
      widths[i] = std::max(widths[i], columns_of(texts.back()));
    }
  }
  const auto line_of = [&](const auto& text_at) {
    std::string line;
    std::size_t used = 0;
    std::size_t column = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view text = text_at(i);
      const std::size_t width = columns_of(text);
      // widths[i] is at least the width of each text in the column, so the difference never wraps.
      // A figure of 8 in a column of 12 that begins at 10 starts at 14 and ends at the right edge,
      // 22.
      pad_to(line, used, table.columns[i].text ? column : column + widths[i] - width);
      line += text;
      used += width;
      column += widths[i] + 2;
    }
    out += line;
    trim_line(out);
  };
  line_of([&](std::size_t i) { return table.columns[i].heading; });
  if (table.rows.empty()) {
    out += table.nothing;
    out += '\n';
  }
  for (const std::vector<std::string>& texts : shown) {
    // The view is made explicitly: returning texts[i] would give a temporary copy, and the view
    // line_of holds would dangle.
    line_of([&](std::size_t i) { return std::string_view(texts[i]); });
  }
  return out;
}

std::string csv_of(const PrintTable& table) {
  std::string out;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (i > 0) out += ',';
    out += table.columns[i].key;
  }
  out += "\r\n";
  for (const PrintRow& row : table.rows) {
    if (row.total) continue;
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
      if (i > 0) out += ',';
      const PrintCell& cell = row.cells[i];
      switch (cell.kind) {
        case CellKind::text: append_text_field(out, shown_name(cell.text)); break;
        case CellKind::count: out += std::to_string(cell.number); break;
        case CellKind::amount: out += cents_text(cell.number, false); break;
        // Blanks between the numbers keep the list in one field, where commas would split it.
        case CellKind::numbers: out += numbers_text(cell.numbers, " "); break;
        // The field stays empty but its comma is still written, so later values keep their places
        // under the header.
        case CellKind::none: break;
      }
    }
    out += "\r\n";
  }
  return out;
}

void append_json_string(std::string& out, std::string_view utf8) {
  out += '"';
  for (const char c : utf8) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (code < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

void append_json_row(std::string& out, const PrintTable& table, const PrintRow& row) {
  out += '{';
  for (std::size_t i = 0; i < row.cells.size(); ++i) {
    if (i > 0) out += ',';
    append_json_string(out, table.columns[i].key);
    out += ':';
    const PrintCell& cell = row.cells[i];
    switch (cell.kind) {
      case CellKind::text: append_json_string(out, utf8_of(cell.text)); break;
      case CellKind::count: out += std::to_string(cell.number); break;
      case CellKind::amount: append_json_string(out, cents_text(cell.number, false)); break;
      case CellKind::numbers:
        out += '[';
        out += numbers_text(cell.numbers, ",");
        out += ']';
        break;
      case CellKind::none: out += "null"; break;
    }
  }
  out += '}';
}

std::string json_of(const PrintTable& table, const PrintContext& context) {
  std::string out = "{\"report\":";
  append_json_string(out, table.report);
  out += ",\"title\":";
  append_json_string(out, table.title);
  out += ",\"drive\":";
  append_json_string(out, std::string(1, context.drive));
  out += ",\"as_of\":";
  append_json_string(out, iso_text(context.today));
  // Goes over the rows twice, first for the ordinary ones and then for the totals; the second
  // opening also closes the "rows" array. Without a matching row the array is simply empty.
  for (const bool totals : {false, true}) {
    out += totals ? "],\n\"totals\":[" : ",\n\"rows\":[";
    bool first = true;
    for (const PrintRow& row : table.rows) {
      if (row.total != totals) continue;
      out += first ? "\n" : ",\n";
      first = false;
      append_json_row(out, table, row);
    }
  }
  out += "]}\n";
  return out;
}

}  // namespace

std::string format_table(const PrintTable& table, PrintFormat format, const PrintContext& context) {
  switch (format) {
    case PrintFormat::text:
      return table.one_record ? text_of_record(table, context) : text_of_rows(table, context);
    case PrintFormat::csv: return csv_of(table);
    case PrintFormat::json: return json_of(table, context);
  }
  return {};
}

}  // namespace claimpad::report
