// By year of the payment date: the insurance and own payments of every
// payment line, and their sum, per calendar year, newest first, then the
// lines whose date is no date. For tax time: what was paid out of pocket
// each year, and, Y pressed again, the same per patient within each year
// with the year's total after its patients; Y once more goes back. Lines
// that paid nothing are left out.

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/calendar_date.h"
#include "report/report_figures.h"
#include "report/report_shares.h"
#include "report/report_steps.h"
#include "report/report_tallies.h"

namespace claimpad::report {

namespace {

constexpr int page_size = 20;
// The totals: the year and three amounts.
constexpr int year_column = 3;
constexpr int insurance_column = 12, amount_width = 22;
constexpr int own_column = 34;
constexpr int total_column = 56;
// Per patient: the year, the patient's name in full and the same three
// amounts, narrower (fitted_amount_cell); the last column stays free.
constexpr int patient_year_column = 1, patient_year_width = 7;
constexpr int patient_column = 9, patient_width = 20;
constexpr int patient_insurance_column = 29, patient_amount_width = 17;
constexpr int patient_own_column = 46;
constexpr int patient_total_column = 63;
static_assert(patient_total_column + patient_amount_width == screen_columns);

constexpr std::array<FieldPlace, payment_line_count> line_date_places = [] {
  std::array<FieldPlace, payment_line_count> places{};
  for (int k = 1; k <= payment_line_count; ++k) {
    places[static_cast<std::size_t>(k - 1)] = place_of(FieldKind::line_date, k);
  }
  return places;
}();

constexpr FieldPlace patient_place = place_of(FieldKind::patient);

// What one payment line paid, in whole cents.
struct LinePaid {
  Cents insurance;
  Cents own;
};

// Every payment line of a billing file that paid anything, with its year
// (nothing when its date is no date).
template <typename PaidLine>
void for_each_paid_line_of(const ScannedFile& scanned, PaidLine&& paid_line) {
  const FileFigures& figures = scanned.figures();
  for (int k = 1; k <= payment_line_count; ++k) {
    const LinePaid paid{figures.line_insurance(k), figures.line_own(k)};
    if (paid.insurance == 0 && paid.own == 0) continue;
    CalendarDate date;
    const bool dated =
        read_typed_date(scanned.text(line_date_places[static_cast<std::size_t>(k - 1)]), date);
    paid_line(dated ? std::optional<int>(date.year) : std::nullopt, paid);
  }
}

// What the lines of one year paid, and whether any line paid in it.
struct MetTotals {
  Cents insurance = 0;
  Cents own = 0;
  bool met = false;
};

// The years shown: newest first, the lines with no date last.
struct NewestFirst {
  bool operator()(const std::optional<int>& a, const std::optional<int>& b) const {
    if (!a || !b) return a.has_value() && !b.has_value();
    return *a > *b;
  }
};

std::string_view year_text(const std::optional<int>& year, std::string& buffer) {
  buffer = year ? std::to_string(*year) : "NO DATE";
  return buffer;
}

std::string heading(int year_at, int name_at, int insurance_at, int own_at, int total_at,
                    int width) {
  HeadingRow row;
  row.left(year_at, "YEAR");
  if (name_at > 0) row.left(name_at, "PATIENT");
  return row.right(insurance_at, width, "INSURANCE")
      .right(own_at, width, "OWN PAYMENTS")
      .right(total_at, width, "TOTAL PAID")
      .text();
}

// One row of the view per patient: a patient of a year, or the year's
// total after them.
struct PatientRow {
  const YearOfPatients* year;
  const PatientPayments* patient;  // nothing for the total
};

std::vector<PatientRow> rows_of(const std::vector<YearOfPatients>& years) {
  std::vector<PatientRow> rows;
  for (const YearOfPatients& year : years) {
    for (const PatientPayments& patient : year.patients) rows.push_back({&year, &patient});
    rows.push_back({&year, nullptr});
  }
  return rows;
}

void show_totals_page(Program& program, const std::vector<YearTotals>& years,
                      const Paging& paging) {
  const std::string heading_row =
      heading(year_column, 0, insurance_column, own_column, total_column, amount_width);
  std::string buffer;
  show_list_page(program,
                 {"BY YEAR OF THE PAYMENT DATE", heading_row, static_cast<int>(years.size()),
                  "NO PAYMENTS.", "   Y/PER PATIENT"},
                 paging, [&](int row, int i) {
                   const YearTotals& year = years[static_cast<std::size_t>(i)];
                   print_at(program, row, year_column, year_text(year.year, buffer));
                   print_at(program, row, insurance_column,
                            amount_cell(year.insurance, amount_width));
                   print_at(program, row, own_column, amount_cell(year.own, amount_width));
                   print_at(program, row, total_column, amount_cell(year.paid(), amount_width));
                 });
}

void show_patient_row(Program& program, int row, const PatientRow& shown, std::string& buffer) {
  Cents insurance = shown.year->total.insurance;
  Cents own = shown.year->total.own;
  std::string_view name = "TOTAL";
  if (shown.patient != nullptr) {
    insurance = shown.patient->insurance;
    own = shown.patient->own;
    name = shown.patient->shown_name();
    if (name.empty()) name = "(NO NAME)";
  }
  print_at(program, row, patient_year_column, year_text(shown.year->total.year, buffer));
  print_at(program, row, patient_column, name);
  print_at(program, row, patient_insurance_column,
           fitted_amount_cell(insurance, patient_amount_width));
  print_at(program, row, patient_own_column, fitted_amount_cell(own, patient_amount_width));
  print_at(program, row, patient_total_column,
           fitted_amount_cell(insurance + own, patient_amount_width));
}

void show_patients_page(Program& program, const std::vector<PatientRow>& patient_rows,
                        const Paging& paging) {
  const std::string heading_row =
      heading(patient_year_column, patient_column, patient_insurance_column, patient_own_column,
              patient_total_column, patient_amount_width);
  std::string buffer;
  show_list_page(program,
                 {"BY YEAR OF THE PAYMENT DATE, PER PATIENT", heading_row,
                  static_cast<int>(patient_rows.size()), "NO PAYMENTS.", "   Y/YEAR TOTALS"},
                 paging, [&](int row, int i) {
                   show_patient_row(program, row, patient_rows[static_cast<std::size_t>(i)],
                                    buffer);
                 });
}

}  // namespace

namespace {

// The years of one share of the billing files (report_shares.h). A store
// has nine payment lines per billing file, and a search per line was most
// of this report's time, so the years nearly every date has are found by
// their number in a small table; any other year a typed date can have
// goes to a map.
struct YearsShare {
  static constexpr int first_near_year = 1900;
  std::array<MetTotals, 256> near{};  // 1900 to 2155
  std::map<int, MetTotals> far;
  MetTotals no_date;

  MetTotals& totals_of(int year) {
    const auto at = static_cast<unsigned>(year - first_near_year);
    return at < near.size() ? near[at] : far[year];
  }
  void add(const ScannedFile& scanned) {
    for_each_paid_line_of(scanned, [&](std::optional<int> year, const LinePaid& line) {
      MetTotals& totals = year ? totals_of(*year) : no_date;
      totals.met = true;
      totals.insurance += line.insurance;
      totals.own += line.own;
    });
  }
  void add_damaged(int) {}
  void merge(YearsShare&& later) {
    for (std::size_t at = 0; at < near.size(); ++at) add_to(near[at], later.near[at]);
    for (const auto& [year, totals] : later.far) add_to(far[year], totals);
    add_to(no_date, later.no_date);
  }
  static void add_to(MetTotals& totals, const MetTotals& more) {
    totals.met |= more.met;
    totals.insurance += more.insurance;
    totals.own += more.own;
  }
};

}  // namespace

std::vector<YearTotals> add_up_years(Program& program) {
  YearsShare all = tally_store<YearsShare>(program, [](int, int) { return YearsShare{}; });
  for (std::size_t at = 0; at < all.near.size(); ++at) {
    if (all.near[at].met) all.far[YearsShare::first_near_year + static_cast<int>(at)] = all.near[at];
  }
  std::vector<YearTotals> rows;
  for (auto year = all.far.rbegin(); year != all.far.rend(); ++year) {
    if (year->second.met) rows.push_back({year->first, year->second.insurance, year->second.own});
  }
  if (all.no_date.insurance != 0 || all.no_date.own != 0) {
    rows.push_back({std::nullopt, all.no_date.insurance, all.no_date.own});
  }
  return rows;
}

std::vector<YearOfPatients> add_up_years_by_patient(Program& program) {
  // Only asked for on a key press, so plain ordered maps: the years in
  // their order, and the patients of each by name. A name is shown as it
  // was first met in the store, whatever the year.
  std::map<std::optional<int>, std::map<NameKey, PatientPayments>, NewestFirst> years;
  std::map<NameKey, std::string> shown_names;
  scan_store(program, [&](const ScannedFile& scanned) {
    // The file's patient, taken once the first of its lines that paid is met.
    std::optional<NameKey> key;
    for_each_paid_line_of(scanned, [&](std::optional<int> year, const LinePaid& line) {
      if (!key) {
        const std::string_view name = scanned.text(patient_place);
        key = name_key(name);
        shown_names.try_emplace(*key, shown_name(name));
      }
      PatientPayments& patient = years[year][*key];
      patient.key = *key;
      patient.insurance += line.insurance;
      patient.own += line.own;
    });
  });
  for (auto& [year, patients] : years) {
    for (auto& [key, patient] : patients) {
      patient.shown.keep(shown_names.at(key));
    }
  }
  std::vector<YearOfPatients> result;
  for (const auto& [year, patients] : years) {
    YearOfPatients& shown = result.emplace_back();
    shown.total.year = year;
    for (const auto& [key, patient] : patients) {
      shown.patients.push_back(patient);
      shown.total.insurance += patient.insurance;
      shown.total.own += patient.own;
    }
    // As the totals view: the lines with no date only when they add up
    // to something.
    if (!year && shown.total.insurance == 0 && shown.total.own == 0) result.pop_back();
  }
  return result;
}

Step show_by_year(Program& program, const Step&) {
  const std::vector<YearTotals> years = add_up_years(program);
  std::optional<std::vector<YearOfPatients>> by_patient;
  std::vector<PatientRow> patient_rows;
  bool per_patient = false;
  Paging paging{0, page_size};
  while (true) {
    if (per_patient) {
      show_patients_page(program, patient_rows, paging);
    } else {
      show_totals_page(program, years, paging);
    }
    const int rows = static_cast<int>(per_patient ? patient_rows.size() : years.size());
    const KeyPress key = program.screen.read_key();
    if (turn_page(paging, rows, key)) continue;
    if (key == 'y' || key == 'Y') {
      per_patient = !per_patient;
      if (per_patient && !by_patient) {
        by_patient = add_up_years_by_patient(program);
        patient_rows = rows_of(*by_patient);
      }
      paging.page = 0;
      continue;
    }
    if (const std::optional<Step> next = step_of_key(key)) return *next;
  }
}

}  // namespace claimpad::report
