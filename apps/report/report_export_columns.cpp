/*
 * Builds the export's two column tables at compile time. Each table joins the shared file columns,
 * a middle block of its own and the shared follow-up columns, so both tables start and end alike.
 * A column holds a plain function pointer that makes one ExportCell from an ExportRow, and a
 * writer gets a row's cells by calling the pointers in table order. Text cells only view the text
 * they show, so a cell must be used before the row's billing file changes.
 */
#include "report/report_export_columns.h"

#include <algorithm>
#include <array>

#include "store/follow_up.h"

namespace claimpad::report {

namespace {

// Stores a view and copies nothing. An empty stored text still gives a cell whose `empty` is
// false.
ExportCell text_cell(std::string_view stored) {
  ExportCell cell;
  cell.text = stored;
  return cell;
}
// Zero is a value here, not a gap: 0 cents gives a cell whose `empty` stays false.
ExportCell number_cell(long long number) {
  ExportCell cell;
  cell.number = number;
  return cell;
}
ExportCell empty_cell() {
  ExportCell cell;
  cell.empty = true;
  return cell;
}

// A text that cannot be read as a date gives an empty cell, while the text column made from the
// same field still shows what was typed.
ExportCell date_cell(std::string_view typed) {
  ExportCell cell;
  cell.empty = !read_typed_date(typed, cell.date);
  return cell;
}

// A cell of the payment line a row shows; empty on the row of a file whose
// lines hold nothing.
template <typename Cell>
ExportCell line_cell(const ExportRow& row, Cell&& cell) {
  return row.line == 0 ? empty_cell() : cell(row.file.line(row.line));
}

// The result's size comes from the two arguments, so a block can gain a column without a total
// being changed here.
template <std::size_t A, std::size_t B>
constexpr std::array<ExportColumn, A + B> joined(const std::array<ExportColumn, A>& first,
                                                 const std::array<ExportColumn, B>& second) {
  std::array<ExportColumn, A + B> all{};
  std::copy(first.begin(), first.end(), all.begin());
  // The second block starts at index A: with A = 8 and B = 7 it fills indexes 8 to 14.
  std::copy(second.begin(), second.end(), all.begin() + A);
  return all;
}

// The columns every row of a billing file starts with, in both tables.
constexpr std::array<ExportColumn, 8> file_columns = {{
    {"file", ExportKind::number, 6, true, [](const ExportRow& r) { return number_cell(r.number); }},
    {"date", ExportKind::text, 10, true, [](const ExportRow& r) { return text_cell(r.file.date); }},
    {"date_iso", ExportKind::date, 11, true,
     [](const ExportRow& r) { return date_cell(r.file.date); }},
    {"patient", ExportKind::text, 22, true,
     [](const ExportRow& r) { return text_cell(r.file.patient); }},
    {"reason", ExportKind::text, 22, true,
     [](const ExportRow& r) { return text_cell(r.file.reason); }},
    {"provider", ExportKind::text, 22, true,
     [](const ExportRow& r) { return text_cell(r.file.provider); }},
    {"account", ExportKind::code, 14, true,
     [](const ExportRow& r) { return text_cell(r.file.account_number); }},
    {"total_charges", ExportKind::amount, 14, true,
     [](const ExportRow& r) { return number_cell(r.figures.charges); }},
}};

// The follow-up data every row of a billing file ends with, in both tables;
// empty for a file without any (and in a store without the seventh part).
constexpr std::array<ExportColumn, 5> follow_up_columns = {{
    {"claim_number", ExportKind::code, 22, true,
     [](const ExportRow& r) { return text_cell(r.file.follow_up.claim_number); }},
    {"status", ExportKind::word, 10, true,
     [](const ExportRow& r) { return text_cell(status_name(r.file.follow_up.status)); }},
    {"follow_up_date", ExportKind::text, 15, true,
     [](const ExportRow& r) { return text_cell(r.file.follow_up.date); }},
    {"follow_up_date_iso", ExportKind::date, 19, true,
     [](const ExportRow& r) { return date_cell(r.file.follow_up.date); }},
    {"note", ExportKind::text, 40, true,
     [](const ExportRow& r) { return text_cell(r.file.follow_up.note); }},
}};

// These columns change from line to line within a file, hence per_file is false in each of the
// seven.
constexpr auto payment_line_columns = joined(file_columns, std::array<ExportColumn, 7>{{
    {"line", ExportKind::number, 5, false,
     [](const ExportRow& r) { return r.line == 0 ? empty_cell() : number_cell(r.line); }},
    {"payment_date", ExportKind::text, 13, false,
     [](const ExportRow& r) {
       return line_cell(r, [](const PaymentLine& line) { return text_cell(line.date); });
     }},
    {"payment_date_iso", ExportKind::date, 17, false,
     [](const ExportRow& r) {
       // Reads the same stored text as payment_date, so the two columns cannot come from different
       // fields.
       return line_cell(r, [](const PaymentLine& line) { return date_cell(line.date); });
     }},
    {"check", ExportKind::code, 12, false,
     [](const ExportRow& r) {
       return line_cell(r, [](const PaymentLine& line) { return text_cell(line.check_number); });
     }},
    {"insurance", ExportKind::amount, 12, false,
     [](const ExportRow& r) {
       // The stored payment becomes whole cents first, the unit an amount cell holds.
       return line_cell(r, [](const PaymentLine& line) {
         return number_cell(whole_cents(line.insurance_payment));
       });
     }},
    {"own", ExportKind::amount, 12, false,
     [](const ExportRow& r) {
       return line_cell(r, [](const PaymentLine& line) {
         return number_cell(whole_cents(line.own_payment));
       });
     }},
    // The running balance after the line; the charges on the row of no line.
    {"balance", ExportKind::amount, 14, false,
     [](const ExportRow& r) {
       // The balances are indexed by the line number itself, not by the number less one. The
       // charges are in cents already, so only the balance goes through whole_cents.
       return number_cell(r.line == 0 ? r.figures.charges
                                      : whole_cents(r.figures.balances[static_cast<std::size_t>(r.line)]));
     }},
}});
// 8 file columns, 7 line columns and 5 follow-up columns make 20.
constexpr auto all_payment_columns = joined(payment_line_columns, follow_up_columns);

// A billing file has just one row in this table, so per_file is true throughout.
constexpr auto bill_figure_columns = joined(file_columns, std::array<ExportColumn, 5>{{
    {"insurance_paid", ExportKind::amount, 14, true,
     [](const ExportRow& r) { return number_cell(r.figures.insurance); }},
    {"own_paid", ExportKind::amount, 14, true,
     [](const ExportRow& r) { return number_cell(r.figures.own); }},
    {"open_balance", ExportKind::amount, 14, true,
     [](const ExportRow& r) { return number_cell(r.figures.open); }},
    {"state", ExportKind::word, 8, true,
     [](const ExportRow& r) { return text_cell(state_word(standing_of(r.figures))); }},
    // Days from the bill's date to today (0 for a date after today).
    {"age_days", ExportKind::number, 9, true,
     [](const ExportRow& r) {
       CalendarDate date;
       // An unreadable date leaves the age empty, since a 0 would look like a bill dated today.
       if (!read_typed_date(r.file.date, date)) return empty_cell();
       return number_cell(age_in_days(date, r.today));
     }},
}});
constexpr auto all_bill_columns = joined(bill_figure_columns, follow_up_columns);

}  // namespace

// Both spans own nothing and view arrays with static storage, so they stay valid for the whole
// run. The header's extern declaration gives these const objects external linkage.
const ExportColumns payment_columns = all_payment_columns;
const ExportColumns bill_columns = all_bill_columns;

// Searches from the front. In payment_columns "date_iso" gives 2 and "balance" gives 14, while an
// unknown name gives 20, which must not be used as an index.
std::size_t column_index(ExportColumns columns, std::string_view name) {
  std::size_t i = 0;
  while (i < columns.size() && columns[i].name != name) ++i;
  return i;
}

// The words are string literals, so the views that text_cell keeps of them never dangle.
std::string_view state_word(Standing standing) {
  switch (standing) {
    case Standing::open: return "open";
    case Standing::settled: return "settled";
    case Standing::in_credit: return "credit";
  }
  // Reached only by a value that is none of the three named standings.
  return "open";
}

}  // namespace claimpad::report
