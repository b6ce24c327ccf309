// tallyrun --print: every report in every format gives the figures its
// screen shows for the same store; the exact text, CSV and JSON of a small
// store; the CSV columns add up to the summary; and every refusal is one
// line on standard error with exit code 2 and nothing on standard output.

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "report/report_print.h"
#include "store/file_system.h"
#include "support/report_flow_fixture.h"
#include "support/temporary_folder.h"

namespace claimpad::testing {
namespace {

using Json = nlohmann::ordered_json;
using report::StepKind;
using Cells = std::vector<std::string>;

struct Printed {
  int code = -1;
  std::string out;
  std::string err;
};

std::string read_back(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  return text;
}

std::string utf8_of(const std::string& cp437) {
  std::string out;
  for (const char c : cp437) out += cp437_utf8(static_cast<unsigned char>(c));
  return out;
}

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first);
}

std::string without_commas(std::string text) {
  std::erase(text, ',');
  return text;
}

std::vector<std::string> lines_of(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t next = text.find(end, at);
    EXPECT_NE(next, std::string::npos) << "every line ends with its line end";
    if (next == std::string::npos) break;
    lines.push_back(text.substr(at, next - at));
    at = next + end.size();
  }
  return lines;
}

// A text line cut where two or more blanks stand between its fields.
Cells fields_of_text_line(const std::string& line) {
  Cells fields;
  std::size_t at = line.find_first_not_of(' ');
  while (at != std::string::npos) {
    std::size_t end = line.find("  ", at);
    fields.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? end : line.find_first_not_of(' ', end);
  }
  return fields;
}

// The fields of one RFC 4180 line (no line breaks inside quotes here).
Cells fields_of_csv_line(const std::string& line) {
  Cells fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// The characters of a UTF-8 line, one string each.
std::vector<std::string> characters_of(const std::string& line) {
  std::vector<std::string> characters;
  for (const char c : line) {
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80 && !characters.empty()) {
      characters.back() += c;
    } else {
      characters.emplace_back(1, c);
    }
  }
  return characters;
}

// The cells of an aligned table: columns are parted by two or more places
// where no line has a character (every column is as wide as its widest
// cell, and two blanks stand between columns), so an empty cell is still a
// cell.
std::vector<Cells> cells_of_text_table(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> characters;
  std::size_t width = 0;
  for (const std::string& line : lines) {
    characters.push_back(characters_of(line));
    width = std::max(width, characters.back().size());
  }
  std::vector<bool> used(width, false);
  for (const auto& line : characters) {
    for (std::size_t i = 0; i < line.size(); ++i) used[i] = used[i] || line[i] != " ";
  }
  std::vector<std::pair<std::size_t, std::size_t>> columns;  // first, past the last
  for (std::size_t i = 0; i < width; ++i) {
    if (!used[i]) continue;
    const bool parted = columns.empty() || columns.back().second + 2 <= i;
    if (parted) columns.push_back({i, i});
    columns.back().second = i + 1;
  }
  std::vector<Cells> table;
  for (const auto& line : characters) {
    Cells cells;
    for (const auto& [first, end] : columns) {
      std::string cell;
      for (std::size_t i = first; i < end && i < line.size(); ++i) cell += line[i];
      cells.push_back(trimmed(cell));
    }
    table.push_back(cells);
  }
  return table;
}

std::string json_cell(const Json& value) {
  if (value.is_null()) return "";
  if (value.is_string()) return value.get<std::string>();
  if (value.is_array()) {
    std::string text;
    for (const Json& number : value) text += (text.empty() ? "" : " ") + number.dump();
    return text;
  }
  return value.dump();
}

// A screen's column: where it stands, and whether it holds a text (which
// the screen may cut; the print has it whole).
struct Span {
  int column;
  int width;
  bool text = false;
};

// What a print of a report must hold: the screen's rows, cell by cell.
struct ScreenRows {
  std::vector<Cells> rows;
  std::vector<bool> total;       // whether each row is a total row
  std::vector<Span> spans;
};

// The placeholders a screen shows where the print has no value.
bool is_placeholder(const std::string& text) {
  return text == "-" || text == "NO DATE" || text == "(NO NAME)" || text == "TOTAL";
}

class ReportPrintTest : public ReportFlowTest {
 protected:
  Printed print(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Printed printed;
    printed.code = report::run_print(argv, posix_file_system(), drives, today_given, out, err);
    printed.out = read_back(out);
    printed.err = read_back(err);
    return printed;
  }

  // Today as the environment gives it to the print: nothing when
  // CLAIMPAD_TODAY is no date.
  std::optional<CalendarDate> today_given = today;

  Printed print_ok(const std::vector<std::string>& arguments) {
    Printed printed = print(arguments);
    EXPECT_EQ(printed.code, 0) << printed.err;
    EXPECT_EQ(printed.err, "");
    return printed;
  }

  // The rows of the screen from row 3 down to the first blank one, cut
  // into the spans' cells.
  ScreenRows screen_rows(const std::vector<Span>& spans, const std::vector<int>& rows,
                         int label_span) {
    ScreenRows shown;
    shown.spans = spans;
    for (const int r : rows) {
      if (trimmed(row(r)).empty()) break;
      Cells cells;
      for (const Span& span : spans) {
        cells.push_back(utf8_of(trimmed(text(r, span.column, span.width))));
      }
      shown.total.push_back(cells[static_cast<std::size_t>(label_span)] == "TOTAL");
      shown.rows.push_back(cells);
    }
    return shown;
  }

  // One printed cell against the screen's: a text the screen cut is the
  // start of the printed one; a placeholder is an empty CSV field or a JSON
  // null; amounts compare without their commas.
  static void expect_cell(const std::string& on_screen, const std::string& printed,
                          const Span& span, bool machine, const std::string& where) {
    if (machine && is_placeholder(on_screen) && printed.empty()) return;
    if (span.text) {
      const std::string printed_utf8 = printed;
      if (printed_utf8 == on_screen) return;
      EXPECT_TRUE(printed_utf8.starts_with(on_screen) && !on_screen.empty())
          << where << ": screen '" << on_screen << "', print '" << printed << "'";
      return;
    }
    EXPECT_EQ(without_commas(printed), without_commas(on_screen)) << where;
  }

  void expect_rows(const ScreenRows& shown, const std::vector<Cells>& printed, bool with_totals,
                   bool machine, const std::string& what) {
    std::size_t p = 0;
    for (std::size_t i = 0; i < shown.rows.size(); ++i) {
      if (shown.total[i] && !with_totals) continue;
      ASSERT_LT(p, printed.size()) << what << ": the print lacks screen row " << i;
      ASSERT_EQ(printed[p].size(), shown.rows[i].size()) << what << " row " << i;
      for (std::size_t c = 0; c < shown.rows[i].size(); ++c) {
        expect_cell(shown.rows[i][c], printed[p][c], shown.spans[c], machine,
                    what + " row " + std::to_string(i) + " column " + std::to_string(c));
      }
      ++p;
    }
    EXPECT_EQ(p, printed.size()) << what << ": the print has rows the screen lacks";
  }

  // The report printed in all three formats against the screen's rows.
  void expect_all_formats(const std::string& report, const ScreenRows& shown) {
    ASSERT_FALSE(shown.rows.empty()) << report << dump();
    // Text: the title, a blank line, the headings, then every row.
    const std::vector<std::string> text_lines = lines_of(print_ok({report}).out, "\n");
    ASSERT_GE(text_lines.size(), 3u) << report;
    EXPECT_EQ(text_lines[1], "");
    std::vector<Cells> text_rows =
        cells_of_text_table({text_lines.begin() + 2, text_lines.end()});
    text_rows.erase(text_rows.begin());  // the headings
    expect_rows(shown, text_rows, true, false, report + " as text");

    const std::vector<std::string> csv_lines =
        lines_of(print_ok({report, "--format", "csv"}).out, "\r\n");
    ASSERT_GE(csv_lines.size(), 1u);
    std::vector<Cells> csv_rows;
    for (std::size_t i = 1; i < csv_lines.size(); ++i) csv_rows.push_back(fields_of_csv_line(csv_lines[i]));
    expect_rows(shown, csv_rows, false, true, report + " as CSV");

    const Json json = Json::parse(print_ok({report, "--format=json"}).out);
    EXPECT_EQ(json["report"], report);
    EXPECT_EQ(json["drive"], "C");
    EXPECT_EQ(json["as_of"], "2026-03-05");
    for (const bool totals : {false, true}) {
      std::vector<Cells> json_rows;
      for (const Json& row : json[totals ? "totals" : "rows"]) {
        Cells cells;
        for (const auto& [key, value] : row.items()) {
          // Amounts are strings with two decimals, never numbers.
          if (value.is_number()) {
            EXPECT_TRUE(value.is_number_integer()) << key;
          }
          cells.push_back(json_cell(value));
        }
        json_rows.push_back(cells);
      }
      ScreenRows part = shown;
      part.rows.clear();
      part.total.clear();
      for (std::size_t i = 0; i < shown.rows.size(); ++i) {
        if (shown.total[i] != totals) continue;
        part.rows.push_back(shown.rows[i]);
        part.total.push_back(false);
      }
      expect_rows(part, json_rows, true, true, report + (totals ? " JSON totals" : " JSON rows"));
    }
  }
};

// The mixed store, and beside it a file with no names at all and another
// in credit, so that every placeholder and every sign shows.
std::vector<BillingFile> print_store() {
  std::vector<BillingFile> files = mixed_store();
  files.push_back(with_line(billing_file("2/2/26", "", "", "", 20), 1, "2/3/26", "", 0, 5));
  files.push_back(with_line(billing_file("1/1/24", "LOW", "", "DR CREDIT", 10), 1, "1/2/24", "", 0, 12.34));
  return files;
}

TEST_F(ReportPrintTest, EveryReportInEveryFormatHasTheScreensFigures) {
  write_store(print_store());
  struct Case {
    std::string report;
    std::string keys;
    std::vector<Span> spans;
    std::vector<int> rows;  // where the screen has them
    int label_span;
  };
  const std::vector<int> list_rows = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
  const std::vector<Span> group_spans = {{1, 18, true}, {19, 6}, {25, 14}, {39, 14}, {53, 14}, {67, 14}};
  const std::vector<Case> cases = {
      {"open", "O",
       {{1, 5}, {7, 8, true}, {16, 10, true}, {27, 13, true}, {40, 12}, {52, 12}, {64, 12}, {76, 5}},
       list_rows, 0},
      {"providers", "P", group_spans, list_rows, 0},
      {"patients", "A", group_spans, list_rows, 0},
      {"aging", "G", {{3, 14, true}, {17, 6}, {23, 19}}, {5, 7, 9, 11, 13, 15, 18}, 0},
      {"years", "YY", {{1, 7, true}, {9, 20, true}, {29, 17}, {46, 17}, {63, 17}}, list_rows, 1},
  };
  for (const Case& c : cases) {
    const ReportRun run = run_keys(c.keys);
    ASSERT_TRUE(run.waiting_in) << c.report;
    const ScreenRows shown = screen_rows(c.spans, c.rows, c.label_span);
    const bool totalled = std::find(shown.total.begin(), shown.total.end(), true) != shown.total.end();
    EXPECT_EQ(totalled, c.report != "open") << c.report << ": the total rows are compared too";
    expect_all_formats(c.report, shown);
  }
}

// The summary: one line per figure as text, a header and one line as CSV,
// one row as JSON, each with the screen's figures.
TEST_F(ReportPrintTest, TheSummaryInEveryFormatHasTheScreensFigures) {
  write_store(print_store());
  const ReportRun run = run_keys("S");
  ASSERT_TRUE(run.waiting_in);
  const std::vector<std::pair<int, std::string>> shown_rows = {
      {3, "billing_files"}, {5, "total_charges"},  {6, "insurance_payments"}, {7, "own_payments"},
      {8, "open_balance"},  {9, "credits"},        {10, "net_owed"},          {12, "open_files"},
      {13, "settled_files"}, {14, "files_in_credit"}, {15, "due_for_follow_up"},
      {17, "damaged_records"}};
  std::map<std::string, std::pair<std::string, std::string>> on_screen;  // key: label, figure
  for (const auto& [r, key] : shown_rows) {
    on_screen[key] = {trimmed(text(r, 10, 24)), trimmed(text(r, 34, 22))};
  }
  const std::string numbers = trimmed(row(18)).substr(std::string("NUMBERS: ").size());
  ASSERT_EQ(numbers, "6, 8, 10") << dump();

  const std::vector<std::string> text_lines = lines_of(print_ok({"summary"}).out, "\n");
  std::map<std::string, std::string> text_figures;
  for (std::size_t i = 2; i < text_lines.size(); ++i) {
    const Cells fields = fields_of_text_line(text_lines[i]);
    ASSERT_EQ(fields.size(), 2u) << text_lines[i];
    text_figures[fields[0]] = fields[1];
  }
  const Cells csv = lines_of(print_ok({"summary", "--format", "csv"}).out, "\r\n");
  ASSERT_EQ(csv.size(), 2u);
  const Cells keys = fields_of_csv_line(csv[0]);
  const Cells values = fields_of_csv_line(csv[1]);
  ASSERT_EQ(keys.size(), values.size());
  std::map<std::string, std::string> csv_figures;
  for (std::size_t i = 0; i < keys.size(); ++i) csv_figures[keys[i]] = values[i];
  const Json json = Json::parse(print_ok({"summary", "--format", "json"}).out);
  ASSERT_EQ(json["rows"].size(), 1u);
  const Json& figures = json["rows"][0];

  for (const auto& [key, shown] : on_screen) {
    const auto& [label, figure] = shown;
    EXPECT_EQ(text_figures[label], figure) << key;
    EXPECT_EQ(csv_figures[key], without_commas(figure)) << key;
    EXPECT_EQ(json_cell(figures[key]), without_commas(figure)) << key;
  }
  EXPECT_EQ(text_figures["NUMBERS"], numbers);
  EXPECT_EQ(csv_figures["damaged_numbers"], "6 8 10");
  EXPECT_EQ(figures["damaged_numbers"], Json::parse("[6,8,10]"));
  EXPECT_EQ(keys.size(), on_screen.size() + 1) << "no figure but those of the screen";
}

// Summing a CSV column gives the summary's figure: the charges, payments,
// open balance and net by provider and by patient, and the payments of
// every year and patient.
TEST_F(ReportPrintTest, CsvColumnsAddUpToTheSummary) {
  write_store(print_store());
  const Json summary = Json::parse(print_ok({"summary", "--format", "json"}).out)["rows"][0];
  const auto cents = [](const std::string& amount) {
    return static_cast<Cents>(std::llround(std::stod(amount) * 100));
  };
  const auto column_sum = [&](const std::string& report, const std::string& column) {
    const Cells lines = lines_of(print_ok({report, "--format", "csv"}).out, "\r\n");
    const Cells keys = fields_of_csv_line(lines.at(0));
    const auto at = static_cast<std::size_t>(std::find(keys.begin(), keys.end(), column) - keys.begin());
    EXPECT_LT(at, keys.size()) << report << " " << column;
    Cents sum = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) sum += cents(fields_of_csv_line(lines[i]).at(at));
    return sum;
  };
  const Cents insurance = cents(summary["insurance_payments"]);
  const Cents own = cents(summary["own_payments"]);
  for (const std::string report : {"providers", "patients"}) {
    EXPECT_EQ(column_sum(report, "charges"), cents(summary["total_charges"])) << report;
    EXPECT_EQ(column_sum(report, "paid"), insurance + own) << report;
    EXPECT_EQ(column_sum(report, "open_balance"), cents(summary["open_balance"])) << report;
    EXPECT_EQ(column_sum(report, "net"), cents(summary["net_owed"])) << report;
  }
  EXPECT_EQ(column_sum("open", "open"), cents(summary["open_balance"]));
  EXPECT_EQ(column_sum("aging", "open_balance"), cents(summary["open_balance"]));
  EXPECT_EQ(column_sum("years", "insurance"), insurance);
  EXPECT_EQ(column_sum("years", "own_payments"), own);
}

// The exact bytes of each format for a small store: a name with a comma, a
// quote and a code page 437 letter, a credit, a file with no date.
TEST_F(ReportPrintTest, TheExactBytesOfEachFormat) {
  write_store({with_line(billing_file("1/2/26", "M\x81LLER \"J\"", "", "DR, A", 1234.5), 1, "1/3/26",
                         "", 1000, 0),
               with_line(billing_file("13/13/13", "ZED", "", "DR B", 100), 1, "", "", 140, 0)});
  EXPECT_EQ(print_ok({"providers"}).out,
            "BY PROVIDER, DRIVE C:, AS OF 03/05/2026\n"
            "\n"
            "PROVIDER  FILES   CHARGES      PAID  OPEN BALANCE     NET\n"
            "DR, A         1  1,234.50  1,000.00        234.50  234.50\n"
            "DR B          1    100.00    140.00          0.00  -40.00\n"
            "TOTAL         2  1,334.50  1,140.00        234.50  194.50\n");
  EXPECT_EQ(print_ok({"providers", "--format", "csv"}).out,
            "provider,files,charges,paid,open_balance,net\r\n"
            "\"DR, A\",1,1234.50,1000.00,234.50,234.50\r\n"
            "DR B,1,100.00,140.00,0.00,-40.00\r\n");
  EXPECT_EQ(print_ok({"patients", "--format", "json"}).out,
            "{\"report\":\"patients\",\"title\":\"BY PATIENT\",\"drive\":\"C\",\"as_of\":\"2026-03-05\",\n"
            "\"rows\":[\n"
            "{\"patient\":\"M\xC3\xBCLLER \\\"J\\\"\",\"files\":1,\"charges\":\"1234.50\",\"paid\":\"1000.00\","
            "\"open_balance\":\"234.50\",\"net\":\"234.50\"},\n"
            "{\"patient\":\"ZED\",\"files\":1,\"charges\":\"100.00\",\"paid\":\"140.00\","
            "\"open_balance\":\"0.00\",\"net\":\"-40.00\"}],\n"
            "\"totals\":[\n"
            "{\"patient\":null,\"files\":2,\"charges\":\"1334.50\",\"paid\":\"1140.00\","
            "\"open_balance\":\"234.50\",\"net\":\"194.50\"}]}\n");
  EXPECT_EQ(print_ok({"summary"}).out,
            "SUMMARY, DRIVE C:, AS OF 03/05/2026\n"
            "\n"
            "BILLING FILES              2\n"
            "TOTAL CHARGES       1,334.50\n"
            "INSURANCE PAYMENTS  1,140.00\n"
            "OWN PAYMENTS            0.00\n"
            "OPEN BALANCE          234.50\n"
            "CREDITS               -40.00\n"
            "NET OWED              194.50\n"
            "OPEN FILES                 1\n"
            "SETTLED FILES              0\n"
            "FILES IN CREDIT            1\n"
            "DUE FOR FOLLOW-UP          0\n"
            "DAMAGED RECORDS            0\n");
  EXPECT_EQ(print_ok({"open", "--format", "json", "--today", "2026-01-12"}).out,
            "{\"report\":\"open\",\"title\":\"OPEN ITEMS, OLDEST FIRST\",\"drive\":\"C\",\"as_of\":\"2026-01-12\",\n"
            "\"rows\":[\n"
            "{\"file\":1,\"date\":\"1/2/26\",\"patient\":\"M\xC3\xBCLLER \\\"J\\\"\",\"provider\":\"DR, A\","
            "\"charges\":\"1234.50\",\"paid\":\"1000.00\",\"open\":\"234.50\",\"age_days\":10}],\n"
            "\"totals\":[]}\n");
}

TEST_F(ReportPrintTest, TheDriveTodayAndAnEmptyStore) {
  write_store({billing_file("", "P", "", "DR", 10), billing_file("1/1/26", "Q", "", "DR", 5)});
  // Another drive, named on the command line, over the one DRIVE.DAT names.
  std::filesystem::create_directories(folder / "A");
  for (const char* part : report_part_names) write_file_bytes(folder / "A" / part, "");
  EXPECT_EQ(print_ok({"open", "a:", "--format", "csv"}).out,
            "file,date,patient,provider,charges,paid,open,age_days\r\n");
  EXPECT_EQ(print_ok({"open", "A"}).out,
            "OPEN ITEMS, OLDEST FIRST, DRIVE A:, AS OF 03/05/2026\n\n"
            "FILE  DATE  PATIENT  PROVIDER  CHARGES  PAID  OPEN  AGE\n"
            "NO BILLING FILE IS OPEN.\n");
  // The ages count to the day given; a file with no date has none.
  EXPECT_EQ(print({"--today=2026-02-01", "open"}).code, 2) << "the report comes first";
  EXPECT_EQ(print_ok({"open", "--today=2026-02-01", "--format", "csv", "C"}).out,
            "file,date,patient,provider,charges,paid,open,age_days\r\n"
            "2,1/1/26,Q,DR,5.00,0.00,5.00,31\r\n"
            "1,,P,DR,10.00,0.00,10.00,\r\n");
  EXPECT_EQ(print_ok({"aging", "--today", "2026-04-01", "--format", "csv"}).out,
            "age,files,open_balance\r\n"
            "0-30 DAYS,0,0.00\r\n"
            "31-60 DAYS,0,0.00\r\n"
            "61-90 DAYS,1,5.00\r\n"
            "91-180 DAYS,0,0.00\r\n"
            "OVER 180 DAYS,0,0.00\r\n"
            "NO DATE,1,10.00\r\n");
}

// Each refusal: exit code 2, one line on standard error, nothing printed.
// A CLAIMPAD_TODAY that is no date stops a print only when --today does not
// say which day it is.
TEST_F(ReportPrintTest, ATodayFromTheEnvironmentThatIsNoDateCountsOnlyWithoutTheTodayOption) {
  write_store({billing_file("1/1/26", "Q", "", "DR", 5)});
  ::setenv("CLAIMPAD_TODAY", "03/05/2026", 1);
  today_given = std::nullopt;
  EXPECT_EQ(print_ok({"open", "--today=2026-02-01", "--format", "csv"}).out,
            "file,date,patient,provider,charges,paid,open,age_days\r\n"
            "1,1/1/26,Q,DR,5.00,0.00,5.00,31\r\n");
  const Printed refused = print({"open", "--format", "csv"});
  ::unsetenv("CLAIMPAD_TODAY");
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            "tallyrun: CLAIMPAD_TODAY must be a real date as YYYY-MM-DD, not \"03/05/2026\"\n");
}

TEST_F(ReportPrintTest, RefusalsAreOneLineAndExitTwo) {
  write_store(mixed_store());
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{}, "tallyrun: --print needs a report: summary, open, providers, patients, aging, years, worklist"},
      {{"sumary"}, "tallyrun: no report 'sumary'; give one of summary, open, providers, patients, aging, years, worklist"},
      {{"open", "D"}, "tallyrun: D is no drive: give A, B or C"},
      {{"open", "C", "B"}, "tallyrun: unexpected argument 'B'"},
      {{"open", "--format", "xml"}, "tallyrun: --format takes text, csv or json"},
      {{"open", "--format"}, "tallyrun: --format takes text, csv or json"},
      {{"open", "--today", "2026-02-30"}, "tallyrun: --today takes a real date as YYYY-MM-DD"},
      {{"open", "--colour"}, "tallyrun: unknown option '--colour'"},
      {{"open", "--formats=csv"}, "tallyrun: unknown option '--formats=csv'"},
      {{"open", "--today="}, "tallyrun: --today takes a real date as YYYY-MM-DD"},
      {{"open", "B"}, ""},  // no store on B: cannot be read
  };
  for (const Case& c : cases) {
    const Printed printed = print(c.arguments);
    EXPECT_EQ(printed.code, 2) << c.line;
    EXPECT_EQ(printed.out, "") << c.line;
    ASSERT_EQ(lines_of(printed.err, "\n").size(), 1u) << printed.err;
    if (!c.line.empty()) {
      EXPECT_EQ(printed.err, c.line + " (try --help)\n");
    } else {
      EXPECT_TRUE(printed.err.starts_with("tallyrun: the store on drive B cannot be read: ")) << printed.err;
    }
  }
}

// A store that cannot be read: its parts disagree, a save did not finish,
// or DRIVE.DAT names no drive.
TEST_F(ReportPrintTest, AStoreThatCannotBeReadIsOneLineAndExitTwo) {
  write_store(mixed_store());
  write_file_bytes(folder / "C" / "PART33.CLM", "short");
  Printed printed = print({"summary", "--format", "json"});
  EXPECT_EQ(printed.code, 2);
  EXPECT_EQ(printed.out, "");
  EXPECT_TRUE(printed.err.starts_with("tallyrun: the store on drive C cannot be read: ")) << printed.err;
  EXPECT_EQ(lines_of(printed.err, "\n").size(), 1u) << printed.err;

  write_store(mixed_store());
  write_file_bytes(folder / "DRIVE.DAT", "");
  printed = print({"summary"});
  EXPECT_EQ(printed.code, 2);
  EXPECT_EQ(printed.out, "");
  EXPECT_EQ(printed.err, "tallyrun: DRIVE.DAT names no data drive; give one after the report: summary C\n");
  EXPECT_FALSE(std::filesystem::is_empty(folder / "C")) << "nothing is made or changed";
  EXPECT_EQ(std::filesystem::file_size(folder / "DRIVE.DAT"), 0u);
}

// A store that another copy holds says so, with its drive and folder, as
// the screens do once they give the terminal back; once it is let go, the
// same print reads it.
TEST_F(ReportPrintTest, AStoreInUseNamesItsDriveAndFolder) {
  write_store(mixed_store());
  const std::filesystem::path part = folder / "C" / "PART11.CLM";
  const int held = ::open(part.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0) << "the other copy's lock";
  const Printed printed = print({"open", "C", "--format", "csv"});
  ::close(held);
  EXPECT_EQ(printed.code, 2);
  EXPECT_EQ(printed.out, "");
  EXPECT_EQ(printed.err, "tallyrun: drive C (" +
                             std::filesystem::absolute(folder / "C").lexically_normal().string() +
                             ") is in use: another copy of CLAIMPAD holds it\n");
  print_ok({"open", "C", "--format", "csv"});
}

// Output that cannot be written (a full disk) is a failure, told in one line.
TEST_F(ReportPrintTest, OutputThatCannotBeWrittenExitsTwo) {
  write_store(mixed_store());
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full on this system";
  std::FILE* err = std::tmpfile();
  const std::vector<const char*> arguments = {"summary"};
  const int code = report::run_print(arguments, posix_file_system(), drives, today, full, err);
  std::fclose(full);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(read_back(err), "tallyrun: cannot write the report: No space left on device\n");
}

// The help asked of the print itself, as "claimpad report --help" asks it,
// wherever it stands among the arguments: the help, and nothing refused.
TEST_F(ReportPrintTest, HelpAmongThePrintsArgumentsIsTheHelp) {
  write_store(mixed_store());
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"-h"}, {"open", "C", "--help"}, {"sumary", "-h"}}) {
    const Printed printed = print(arguments);
    EXPECT_EQ(printed.code, 0) << arguments[0];
    EXPECT_EQ(printed.out, report::report_help_text());
    EXPECT_EQ(printed.err, "");
  }
}

// --help names every report there is, the formats and a crontab line, in
// lines that fit a terminal of 80 columns.
TEST(ReportPrintHelp, NamesEveryReportAndFitsEightyColumns) {
  const std::string help = report::report_help_text();
  for (const char* part : {"Usage: tallyrun --print REPORT [DRIVE]", "claimpad report REPORT",
                           "REPORT is one of: summary, open, providers, patients, aging, years, worklist.\n",
                           "text", "csv", "json", "--today YYYY-MM-DD", "claimpad report worklist | mail"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  for (const std::string& line : lines_of(help, "\n")) EXPECT_LE(line.size(), 80u) << line;
}

}  // namespace
}  // namespace claimpad::testing
