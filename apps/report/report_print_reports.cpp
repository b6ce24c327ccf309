// Every report that can be printed, as a table made from the figures of its
// screen (report_tallies.h): the same columns the screen shows, in the
// screen's first order, the names and texts whole.

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "report/report_print.h"
#include "report/report_tallies.h"

namespace claimpad::report {

namespace {

// An empty name becomes a none cell, not the text "(NO NAME)": the text format still shows those
// words, but JSON gives null, so a script can tell a missing name from a stored one.
PrintCell name_cell(std::string_view shown) {
  return shown.empty() ? PrintCell::of_none("(NO NAME)") : PrintCell::of_text(shown);
}

// All N characters, padding blanks included, since the field has no terminator to stop at. The
// view points into the item's own array, so it must not outlive the item; PrintCell::of_text
// copies it into a string.
template <std::size_t N>
std::string_view kept_text(const std::array<char, N>& kept) {
  return {kept.data(), N};
}

// One pass over the store gives a single row, and one_record makes the text format write it as
// label lines. That row is always there, even for a store without billing files, so the table
// needs no line for having no rows.
PrintTable summary_table(Program& program) {
  const SummaryFigures s = add_up_summary(program);
  PrintTable table{"summary", "SUMMARY", {}, {}, true, {}};
  PrintRow row;
  // Column and cell are pushed together, so the two lists cannot drift apart. A new figure is one
  // more call here, and the order of the calls is the order of the output.
  const auto add = [&](std::string_view key, std::string_view heading, PrintCell cell) {
    table.columns.push_back({key, heading});
    row.cells.push_back(std::move(cell));
  };
  add("billing_files", "BILLING FILES", PrintCell::of_count(s.billing_files));
  add("total_charges", "TOTAL CHARGES", PrintCell::of_amount(s.charges));
  add("insurance_payments", "INSURANCE PAYMENTS", PrintCell::of_amount(s.insurance));
  add("own_payments", "OWN PAYMENTS", PrintCell::of_amount(s.own));
  add("open_balance", "OPEN BALANCE", PrintCell::of_amount(s.open_balance));
  add("credits", "CREDITS", PrintCell::of_amount(s.credits));
  add("net_owed", "NET OWED", PrintCell::of_amount(s.net_owed()));
  add("open_files", "OPEN FILES", PrintCell::of_count(s.open_files));
  add("settled_files", "SETTLED FILES", PrintCell::of_count(s.settled_files));
  add("files_in_credit", "FILES IN CREDIT", PrintCell::of_count(s.files_in_credit));
  add("due_for_follow_up", "DUE FOR FOLLOW-UP", PrintCell::of_count(s.due_for_follow_up));
  add("damaged_records", "DAMAGED RECORDS", PrintCell::of_count(s.damaged()));
  add("damaged_numbers", "NUMBERS", PrintCell::of_numbers(s.damaged_numbers));
  table.rows.push_back(std::move(row));
  return table;
}

// The items stay where they were collected; the order is a separate object through which each row
// is looked up. Its page size is kept at 1 or more because a page size is divided by, and an empty
// list would otherwise make it 0.
PrintTable open_table(Program& program) {
  const std::vector<OpenItem> items = collect_open_items(program);
  PrintTable table{"open",
                   "OPEN ITEMS, OLDEST FIRST",
                   {{"file", "FILE"},
                    {"date", "DATE", true},
                    {"patient", "PATIENT", true},
                    {"provider", "PROVIDER", true},
                    {"charges", "CHARGES"},
                    {"paid", "PAID"},
                    {"open", "OPEN"},
                    {"age_days", "AGE"}},
                   {},
                   false,
                   "NO BILLING FILE IS OPEN."};
  // One page of the whole: the order made at once.
  OpenItemOrder order =
      order_open_items(items, OpenOrder::oldest, std::max<std::size_t>(1, items.size()));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const OpenItem& item = open_item_at(items, order, i);
    // Tested for presence, not for value: an age of 0 days prints as 0, and only an item without
    // an age gets the "-", which is null in JSON.
    const std::optional<int> age = open_item_age(item, program.today);
    table.rows.push_back({{PrintCell::of_count(item.number), PrintCell::of_text(kept_text(item.date)),
                           PrintCell::of_text(kept_text(item.patient)),
                           PrintCell::of_text(kept_text(item.provider)),
                           PrintCell::of_amount(item.charges), PrintCell::of_amount(item.paid),
                           PrintCell::of_amount(item.open),
                           age ? PrintCell::of_count(*age) : PrintCell::of_none("-")}});
  }
  return table;
}

// Serves both name reports, which differ only in the key and heading of the first column, the
// title and the kind that is added up. The cells in row_of must keep the order of the columns
// listed here.
PrintTable names_table(Program& program, NameKind kind) {
  NameFigures figures = add_up_by_name(program, kind);
  const bool providers = kind == NameKind::provider;
  PrintTable table{providers ? "providers" : "patients",
                   providers ? "BY PROVIDER" : "BY PATIENT",
                   {{providers ? "provider" : "patient", providers ? "PROVIDER" : "PATIENT", true},
                    {"files", "FILES"},
                    {"charges", "CHARGES"},
                    {"paid", "PAID"},
                    {"open_balance", "OPEN BALANCE"},
                    {"net", "NET"}},
                   {},
                   false,
                   "NO BILLING FILES."};
  // The total is held apart from the names, so sorting cannot move it from its place as the last
  // row.
  std::sort(figures.names.begin(), figures.names.end(), ShownFirst{});
  const auto row_of = [](PrintCell name, const NameTotals& totals, bool total) {
    return PrintRow{{std::move(name), PrintCell::of_count(totals.files),
                     PrintCell::of_amount(totals.charges), PrintCell::of_amount(totals.paid()),
                     PrintCell::of_amount(totals.open), PrintCell::of_amount(totals.net)},
                    total};
  };
  for (const NameTotals& name : figures.names) {
    table.rows.push_back(row_of(name_cell(name.shown_name()), name, false));
  }
  // With no names the table must stay without rows: a total row of zeros would keep the text
  // format from showing "NO BILLING FILES."
  if (!figures.names.empty()) {
    table.rows.push_back(row_of(PrintCell::of_none("TOTAL"), figures.total, true));
  }
  return table;
}

// PrintReport holds a plain function pointer that takes only the program, so each kind needs a
// function of its own to be listed in the reports table.
PrintTable providers_table(Program& program) { return names_table(program, NameKind::provider); }
PrintTable patients_table(Program& program) { return names_table(program, NameKind::patient); }

// The bands are fixed, so a band without open files still gets its row, with zeros.
PrintTable aging_table(Program& program) {
  const AgingFigures figures = add_up_aging(program);
  PrintTable table{"aging",
                   "AGING OF THE OPEN FILES",
                   {{"age", "AGE", true}, {"files", "FILES"}, {"open_balance", "OPEN BALANCE"}},
                   {},
                   false,
                   {}};
  // Bands and buckets are matched by index alone: figures.bands must have an entry for each of
  // aging_buckets, in the same order.
  for (std::size_t i = 0; i < aging_buckets.size(); ++i) {
    table.rows.push_back({{PrintCell::of_text(aging_buckets[i].label),
                           PrintCell::of_count(figures.bands[i].files),
                           PrintCell::of_amount(figures.bands[i].open)}});
  }
  // Added without a check for emptiness, unlike the total by name: the band rows are there in any
  // case.
  table.rows.push_back({{PrintCell::of_none("TOTAL"), PrintCell::of_count(figures.total.files),
                         PrintCell::of_amount(figures.total.open)},
                        true});
  return table;
}

// Rows come in the order add_up_years_by_patient returns them, grouped by year, with no sorting
// here. Each year closes with its own total row, and there is no grand total over the years.
PrintTable years_table(Program& program) {
  const std::vector<YearOfPatients> years = add_up_years_by_patient(program);
  PrintTable table{"years",
                   "BY YEAR OF THE PAYMENT DATE, PER PATIENT",
                   {{"year", "YEAR", true},
                    {"patient", "PATIENT", true},
                    {"insurance", "INSURANCE"},
                    {"own_payments", "OWN PAYMENTS"},
                    {"total_paid", "TOTAL PAID"}},
                   {},
                   false,
                   "NO PAYMENTS."};
  // Total paid is worked out here from the two amounts, in whole cents: 12000 from insurance and
  // 3000 of own payments make 15000, printed as 150.00. The patient rows and the year's total row
  // both pass through here, so the sum is made the same way in each.
  const auto row_of = [](const YearTotals& year, PrintCell name, Cents insurance, Cents own,
                         bool total) {
    // Payments without a usable year are kept as a group of their own, whose year is null in JSON
    // and "NO DATE" in the text format.
    return PrintRow{{year.year ? PrintCell::of_count(*year.year) : PrintCell::of_none("NO DATE"),
                     std::move(name), PrintCell::of_amount(insurance), PrintCell::of_amount(own),
                     PrintCell::of_amount(insurance + own)},
                    total};
  };
  for (const YearOfPatients& year : years) {
    for (const PatientPayments& patient : year.patients) {
      table.rows.push_back(row_of(year.total, name_cell(patient.shown_name()), patient.insurance,
                                  patient.own, false));
    }
    // The year's own totals are used, not a sum of the rows above. The row carries the year too,
    // so under "totals" in JSON, away from its patients, it still tells which year it belongs to.
    table.rows.push_back(row_of(year.total, PrintCell::of_none("TOTAL"), year.total.insurance,
                                year.total.own, true));
  }
  return table;
}

// The rows keep the order collect_worklist gives them; a change of order belongs there, not here.
PrintTable worklist_table(Program& program) {
  const std::vector<WorkItem> items = collect_worklist(program);
  PrintTable table{"worklist",
                   "WORKLIST",
                   {{"file", "FILE"},
                    {"patient", "PATIENT", true},
                    {"provider", "PROVIDER", true},
                    {"status", "STATUS", true},
                    {"claim_number", "CLAIM #", true},
                    {"open", "OPEN"},
                    {"follow_up_date", "FOLLOW-UP", true},
                    {"days", "DAYS"}},
                   {},
                   false,
                   "NO OPEN BILLING FILE IS DUE OR OVER 30 DAYS OLD."};
  // For fields that may well be unset, such as status, claim number and follow-up date: blank in
  // the text format, but null in JSON instead of an empty string.
  const auto text_or_none = [](std::string_view text) {
    return text.empty() ? PrintCell::of_none("") : PrintCell::of_text(text);
  };
  for (const WorkItem& item : items) {
    table.rows.push_back({{PrintCell::of_count(item.number), PrintCell::of_text(item.patient),
                           PrintCell::of_text(item.provider), text_or_none(status_name(item.status)),
                           text_or_none(item.claim), PrintCell::of_amount(item.open),
                           text_or_none(item.follow_up_date), PrintCell::of_count(item.days)}});
  }
  return table;
}

// In the order --help names them.
constexpr PrintReport reports[] = {
    {"summary", summary_table},
    {"open", open_table},
    {"providers", providers_table},
    {"patients", patients_table},
    {"aging", aging_table},
    {"years", years_table},
    {"worklist", worklist_table},
};

}  // namespace

// The span looks at an array that lives as long as the program, so the pointer to a report that
// read_request keeps stays valid.
std::span<const PrintReport> print_reports() { return reports; }

}  // namespace claimpad::report
