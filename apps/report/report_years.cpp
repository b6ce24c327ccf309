// By year of the payment date: the insurance and own payments of every
// payment line, and their sum, per calendar year, newest first, then the
// lines whose date is no date. For tax time: what was paid out of pocket
// each year. Lines that paid nothing are left out.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/calendar_date.h"
#include "report/report_figures.h"
#include "report/report_steps.h"

namespace claimpad::report {

namespace {

constexpr int first_row = 3;
constexpr int page_size = 20;
constexpr int year_column = 3;
constexpr int insurance_column = 12, amount_width = 22;
constexpr int own_column = 34;
constexpr int total_column = 56;

constexpr std::array<FieldPlace, payment_line_count> line_date_places = [] {
  std::array<FieldPlace, payment_line_count> places{};
  for (int k = 1; k <= payment_line_count; ++k) {
    places[static_cast<std::size_t>(k - 1)] = place_of(FieldKind::line_date, k);
  }
  return places;
}();

struct YearRow {
  std::optional<int> year;  // nothing for the lines with no date
  Cents insurance = 0;
  Cents own = 0;
};

// What the lines of one year paid, and whether any line paid in it.
struct YearTotals {
  Cents insurance = 0;
  Cents own = 0;
  bool met = false;
};

std::vector<YearRow> collect(Program& program) {
  // Every year a typed date can have, found by its number: a store has
  // nine payment lines per billing file, and a search per line was most of
  // this report's time.
  std::vector<YearTotals> years(static_cast<std::size_t>(latest_typed_year) + 1);
  YearTotals no_date;
  scan_store(program, [&](const ScannedFile& scanned) {
    const BillingFile& file = scanned.file_amounts();
    for (int k = 1; k <= payment_line_count; ++k) {
      const PaymentLine& line = file.line(k);
      if (line.insurance_payment == 0 && line.own_payment == 0) continue;
      CalendarDate date;
      const bool dated =
          read_typed_date(scanned.text(line_date_places[static_cast<std::size_t>(k - 1)]), date);
      YearTotals& totals = dated ? years[static_cast<std::size_t>(date.year)] : no_date;
      totals.met = true;
      totals.insurance += whole_cents(line.insurance_payment);
      totals.own += whole_cents(line.own_payment);
    }
  });
  std::vector<YearRow> rows;
  for (int year = latest_typed_year; year >= earliest_typed_year; --year) {
    const YearTotals& totals = years[static_cast<std::size_t>(year)];
    if (totals.met) rows.push_back({year, totals.insurance, totals.own});
  }
  if (no_date.insurance != 0 || no_date.own != 0) {
    rows.push_back({std::nullopt, no_date.insurance, no_date.own});
  }
  return rows;
}

std::string heading() {
  std::string row(screen_columns, ' ');
  const auto right = [&row](int column, std::string_view label) {
    row.replace(static_cast<std::size_t>(column + amount_width - 1) - label.size(), label.size(),
                label);
  };
  row.replace(static_cast<std::size_t>(year_column - 1), 4, "YEAR");
  right(insurance_column, "INSURANCE");
  right(own_column, "OWN PAYMENTS");
  right(total_column, "TOTAL PAID");
  return row;
}

}  // namespace

Step show_by_year(Program& program, const Step&) {
  const std::vector<YearRow> years = collect(program);
  const int rows = static_cast<int>(years.size());
  Paging paging{0, page_size};
  while (true) {
    draw_frame(program, "BY YEAR OF THE PAYMENT DATE");
    print_at(program, 2, 1, heading());
    if (rows == 0) print_at(program, first_row + 1, 5, "NO PAYMENTS.");
    for (int i = paging.first(rows); i < paging.last(rows); ++i) {
      const YearRow& year = years[static_cast<std::size_t>(i)];
      const int row = first_row + i - paging.first(rows);
      print_at(program, row, year_column, year.year ? std::to_string(*year.year) : "NO DATE");
      print_at(program, row, insurance_column, amount_cell(year.insurance, amount_width));
      print_at(program, row, own_column, amount_cell(year.own, amount_width));
      print_at(program, row, total_column, amount_cell(year.insurance + year.own, amount_width));
    }
    show_note(program, page_note(paging, rows));
    const KeyPress key = program.screen.read_key();
    if (turn_page(paging, rows, key)) continue;
    if (const std::optional<Step> next = step_of_key(key)) return *next;
  }
}

}  // namespace claimpad::report
