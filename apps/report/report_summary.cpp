// The summary, the first screen: how many billing files, what they charged,
// what was paid, what is still open and what is owed back, how the files
// stand, and which records are damaged.

#include <string>
#include <string_view>
#include <vector>

#include "report/report_figures.h"
#include "report/report_shares.h"
#include "report/report_steps.h"
#include "report/report_tallies.h"

namespace claimpad::report {

namespace {

// Adds up the whole store in one pass and draws the result as rows of a label and a figure.
// show_summary gets its figures from add_up_summary, where tally_store is given a way to make a
// SummaryTally: add and add_damaged fill a tally, and merge joins a later one to it. The adding
// for one file is add_to_summary, which the workbook export calls too, so screen and workbook sort
// a file by the same standing. Damaged records go in by number alone and stay out of the file
// counts and the amounts.
constexpr int label_column = 10;
constexpr int figure_column = 34;
constexpr int figure_width = 22;
// The damaged records: their count, then their numbers on the rows after
// it, as many as fit.
constexpr int damaged_row = 17;
constexpr int first_number_row = 18;
constexpr int last_number_row = 21;

void show_row(Program& program, int row, std::string_view label, const std::string& figure) {
  print_at(program, row, label_column, label);
  print_at(program, row, figure_column, right_aligned(figure, figure_width));
}

// "NUMBERS: 4, 17, 230" over the rows it may use, or as many as fit there
// followed by "AND 12 MORE".
void show_damaged_numbers(Program& program, const SummaryFigures& summary) {
  if (summary.damaged() == 0) return;
  // Columns count from 1, so a text that starts in column 10 leaves the screen's last column free.
  constexpr std::size_t width = screen_columns - label_column;
  constexpr std::size_t row_count = last_number_row - first_number_row + 1;
  const std::vector<int>& numbers = summary.damaged_numbers;
  // The rows for the first `shown` numbers, and whether the note of the
  // others fits after them.
  const auto lay_out = [&](std::size_t shown, std::vector<std::string>& rows) {
    // A try starts afresh, since the rows may still hold an earlier one that did not fit.
    rows.assign(1, "NUMBERS:");
    const auto others = static_cast<std::size_t>(summary.damaged()) - shown;
    for (std::size_t i = 0; i < shown; ++i) {
      // The comma stays after the last number shown when the note of the others follows: "4, 17,
      // AND 12 MORE".
      const std::string item =
          std::to_string(numbers[i]) + (i + 1 < shown || others > 0 ? "," : "");
      if (rows.back().size() + 1 + item.size() > width) {
        if (rows.size() == row_count) return false;
        rows.emplace_back();
      } else {
        rows.back() += ' ';
      }
      rows.back() += item;
    }
    if (others == 0) return true;
    const std::string more = "AND " + std::to_string(others) + " MORE";
    // The note is not moved to a new row: where it does not fit after the last number, the try
    // fails and one number fewer is shown.
    if (rows.back().size() + 1 + more.size() > width) return false;
    rows.back() += " " + more;
    return true;
  };
  std::vector<std::string> rows;
  // Starts with all the numbers and drops one at a time, so the first try that fits shows the
  // most. At 0 the text is one short row, "NUMBERS: AND 12 MORE", which ends the loop.
  std::size_t shown = numbers.size();
  while (!lay_out(shown, rows)) --shown;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    print_at(program, first_number_row + static_cast<int>(i), label_column, rows[i]);
  }
}

}  // namespace

void add_to_summary(SummaryFigures& summary, const FileFigures& figures) {
  ++summary.billing_files;
  summary.charges += figures.charges;
  summary.insurance += figures.insurance;
  summary.own += figures.own;
  switch (standing_of(figures)) {
    case Standing::open:
      ++summary.open_files;
      summary.open_balance += figures.open;
      break;
    case Standing::settled: ++summary.settled_files; break;
    case Standing::in_credit:
      ++summary.files_in_credit;
      // The balance is below zero here and is added with its sign: files at -5.00 and -2.50 bring
      // credits to -7.50, which net_owed then adds to the open balance.
      summary.credits += figures.open;
      break;
  }
}

namespace {

// The summary of one share of the billing files (report_shares.h).
struct SummaryTally {
  CalendarDate today;
  SummaryFigures summary;

  void add(const ScannedFile& file) {
    const FileFigures& figures = file.figures();
    add_to_summary(summary, figures);
    // Follow-up data is looked at for open files alone; the bool adds 1 or 0.
    if (standing_of(figures) == Standing::open) {
      summary.due_for_follow_up += due_for_follow_up(file.follow_up(), today);
    }
  }
  void add_damaged(int number) { summary.damaged_numbers.push_back(number); }
  // Every field of SummaryFigures has to be joined here, or a share's part of it is lost. The
  // numbers are appended, so `later` must hold the files after this tally's for the list to stay
  // in file order.
  void merge(SummaryTally&& later) {
    const SummaryFigures& more = later.summary;
    summary.billing_files += more.billing_files;
    summary.charges += more.charges;
    summary.insurance += more.insurance;
    summary.own += more.own;
    summary.open_balance += more.open_balance;
    summary.credits += more.credits;
    summary.open_files += more.open_files;
    summary.settled_files += more.settled_files;
    summary.files_in_credit += more.files_in_credit;
    summary.due_for_follow_up += more.due_for_follow_up;
    summary.damaged_numbers.insert(summary.damaged_numbers.end(), more.damaged_numbers.begin(),
                                   more.damaged_numbers.end());
  }
};

}  // namespace

SummaryFigures add_up_summary(Program& program) {
  return tally_store<SummaryTally>(program, [&](int, int) { return SummaryTally{program.today, {}}; })
      .summary;
}

Step show_summary(Program& program, const Step&) {
  const SummaryFigures summary = add_up_summary(program);
  draw_frame(program, "SUMMARY");
  show_row(program, 3, "BILLING FILES", std::to_string(summary.billing_files));
  show_row(program, 5, "TOTAL CHARGES", cents_text(summary.charges, true));
  show_row(program, 6, "INSURANCE PAYMENTS", cents_text(summary.insurance, true));
  show_row(program, 7, "OWN PAYMENTS", cents_text(summary.own, true));
  show_row(program, 8, "OPEN BALANCE", cents_text(summary.open_balance, true));
  show_row(program, 9, "CREDITS", cents_text(summary.credits, true));
  show_row(program, 10, "NET OWED", cents_text(summary.net_owed(), true));
  show_row(program, 12, "OPEN FILES", std::to_string(summary.open_files));
  show_row(program, 13, "SETTLED FILES", std::to_string(summary.settled_files));
  show_row(program, 14, "FILES IN CREDIT", std::to_string(summary.files_in_credit));
  show_row(program, 15, "DUE FOR FOLLOW-UP", std::to_string(summary.due_for_follow_up));
  show_row(program, damaged_row, "DAMAGED RECORDS", std::to_string(summary.damaged()));
  show_damaged_numbers(program, summary);
  return wait_for_report_key(program);
}

}  // namespace claimpad::report
