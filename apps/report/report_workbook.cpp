/*
 * Writes the export as a spreadsheet workbook of four sheets through libxlsxwriter. The
 * constructor opens the book and writes the headers of Bills and Payments; add_billing_file then
 * appends a bill and its payments and adds the same file into running figures. finish writes
 * Summary and Aging last, because their formulas need the final row of Bills and carry the
 * finished figures as results, and then closes the book. Errors do not stop the work: the first
 * one noted is kept in Sheets and comes out as text from finish.
 */
#include "report/report_workbook.h"

#include <xlsxwriter.h>

#include <array>
#include <string_view>

#include "report/report_aging_buckets.h"
#include "report/report_csv.h"
#include "report/report_tallies.h"

namespace claimpad::report {

namespace {

constexpr std::string_view amount_format_text = "#,##0.00";
constexpr std::string_view date_format_text = "yyyy-mm-dd";
// Before this, spreadsheets differ on the days (one takes 1900 for a leap year).
constexpr CalendarDate first_real_date{1900, 3, 1};
// The most_days of the last dated bucket stands for no upper limit; write_aging leaves the upper
// condition out when it meets this value.
constexpr int open_ended = aging_buckets[no_date_bucket - 1].most_days;

// "H" for column 7: the workbook's formulas name the columns by letter.
std::string column_letters(std::size_t column) {
  char name[8];
  lxw_col_to_name(name, static_cast<lxw_col_t>(column), 0);
  return name;
}

}  // namespace

// What lasts from the constructor to finish. The sheets and formats belong to `book` and go with
// it. A null `book` means that it could not be made or is already closed, and add_billing_file,
// finish and the destructor test for that first.
struct ExportWorkbook::Sheets {
  lxw_workbook* book = nullptr;
  lxw_worksheet* summary = nullptr;
  lxw_worksheet* bills = nullptr;
  lxw_worksheet* payments = nullptr;
  lxw_worksheet* aging = nullptr;
  lxw_format* header = nullptr;
  lxw_format* amount = nullptr;
  lxw_format* date = nullptr;
  std::string drive;
  CalendarDate today;
  std::string temporary_folder;
  // Rows written below the header, and so also the index of the last one, as the library counts
  // rows from 0 and the header is row 0.
  lxw_row_t bill_rows = 0;
  lxw_row_t payment_rows = 0;
  // What the formulas come to, for the results they carry: the summary's
  // own adding up.
  SummaryFigures figures;
  AgingFigures aging_figures;
  std::string text;  // the UTF-8 of one text cell
  lxw_error failure = LXW_NO_ERROR;

  // Keeps the first error, so that a later one cannot cover it, and lets the writing go on.
  void note(lxw_error error) {
    if (failure == LXW_NO_ERROR) failure = error;
  }

  void write_cell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, ExportKind kind,
                  const ExportCell& cell) {
    // The cell is left out altogether, so that it is blank and not a 0 that COUNT would count.
    if (cell.empty) return;
    switch (kind) {
      case ExportKind::number:
        note(worksheet_write_number(sheet, row, col, static_cast<double>(cell.number), nullptr));
        break;
      case ExportKind::text:
      case ExportKind::code:
        text.clear();
        append_utf8_text(text, cell.text);
        if (!text.empty()) note(worksheet_write_string(sheet, row, col, text.c_str(), nullptr));
        break;
      case ExportKind::amount:
        note(worksheet_write_number(sheet, row, col, static_cast<double>(cell.number) / 100, amount));
        break;
      case ExportKind::date: write_date(sheet, row, col, cell.date); break;
      case ExportKind::word:
        text.assign(cell.text);
        note(worksheet_write_string(sheet, row, col, text.c_str(), nullptr));
        break;
    }
  }

  void write_date(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const CalendarDate& day) {
    // 1900-02-28 goes in as text, 1900-03-01 as the first real date (day 61 in the spreadsheet's
    // count).
    if (day < first_real_date) {
      text.clear();
      append_iso_text(text, day);
      note(worksheet_write_string(sheet, row, col, text.c_str(), nullptr));
      return;
    }
    lxw_datetime when{day.year, day.month, day.day, 0, 0, 0.0};
    note(worksheet_write_datetime(sheet, row, col, &when, date));
  }

  void write_header(lxw_worksheet* sheet, ExportColumns columns, lxw_row_t most_rows) {
    filter(sheet, most_rows, columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const auto col = static_cast<lxw_col_t>(i);
      const std::string name(columns[i].name);
      note(worksheet_write_string(sheet, 0, col, name.c_str(), header));
      note(worksheet_set_column(sheet, col, col, columns[i].width, nullptr));
    }
    worksheet_freeze_panes(sheet, 1, 0);
  }

  void write_row(lxw_worksheet* sheet, lxw_row_t row, ExportColumns columns, const ExportRow& from) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // The place in the column table is the sheet column, which bills_range relies on when it
      // looks a column up by name.
      write_cell(sheet, row, static_cast<lxw_col_t>(i), columns[i].kind, columns[i].cell(from));
    }
  }

  // The library writes a sheet row by row and takes the filter only before
  // the rows below its header, so it covers as many as the sheet can have.
  void filter(lxw_worksheet* sheet, lxw_row_t rows, std::size_t columns) {
    note(worksheet_autofilter(sheet, 0, 0, rows, static_cast<lxw_col_t>(columns - 1)));
  }

  // "Bills!K2:K9": a column of the Bills table, every row below its header.
  std::string bills_range(std::string_view column) const {
    const std::string letters = column_letters(column_index(bill_columns, column));
    // With 8 bills the last row is 9. With none it is 2, the blank row under the header, since 1
    // would turn the range back over the header.
    const std::string last = std::to_string(bill_rows < 1 ? 2 : bill_rows + 1);
    return "Bills!" + letters + "2:" + letters + last;
  }

  void write_formula(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const std::string& formula,
                     double result, lxw_format* format) {
    note(worksheet_write_formula_num(sheet, row, col, formula.c_str(), format, result));
  }

  // Has to run after the last bill, as the ranges end at bill_rows, and writes from the top row
  // down, as constant memory requires.
  void write_summary(int damaged) {
    lxw_worksheet* sheet = summary;
    note(worksheet_set_column(sheet, 0, 0, 22, nullptr));
    note(worksheet_set_column(sheet, 1, 1, 16, nullptr));
    note(worksheet_write_string(sheet, 0, 0, "figure", header));
    note(worksheet_write_string(sheet, 0, 1, "value", header));
    worksheet_freeze_panes(sheet, 1, 0);
    note(worksheet_write_string(sheet, 1, 0, "DRIVE", nullptr));
    note(worksheet_write_string(sheet, 1, 1, drive.c_str(), nullptr));
    note(worksheet_write_string(sheet, 2, 0, "AS OF", nullptr));
    write_date(sheet, 2, 1, today);
    const std::string state = bills_range("state");
    const std::string balance = bills_range("open_balance");
    struct Figure {
      const char* label;
      std::string formula;
      double result;
      bool amount;
    };
    const auto money = [](Cents cents) { return static_cast<double>(cents) / 100; };
    const SummaryFigures& f = figures;
    // The words open, settled and credit have to match what the state column holds; otherwise the
    // formulas come to 0 once calculated, while the results carried beside them do not.
    const Figure rows[] = {
        {"BILLING FILES", "=COUNT(" + bills_range("file") + ")",
         static_cast<double>(f.billing_files), false},
        {"TOTAL CHARGES", "=SUM(" + bills_range("total_charges") + ")", money(f.charges), true},
        {"INSURANCE PAYMENTS", "=SUM(" + bills_range("insurance_paid") + ")", money(f.insurance),
         true},
        {"OWN PAYMENTS", "=SUM(" + bills_range("own_paid") + ")", money(f.own), true},
        {"OPEN BALANCE", "=SUMIF(" + state + ",\"open\"," + balance + ")", money(f.open_balance),
         true},
        {"CREDITS", "=SUMIF(" + state + ",\"credit\"," + balance + ")", money(f.credits), true},
        {"NET OWED", "=SUM(" + balance + ")", money(f.net_owed()), true},
        {"OPEN FILES", "=COUNTIF(" + state + ",\"open\")", static_cast<double>(f.open_files),
         false},
        {"SETTLED FILES", "=COUNTIF(" + state + ",\"settled\")",
         static_cast<double>(f.settled_files), false},
        {"FILES IN CREDIT", "=COUNTIF(" + state + ",\"credit\")",
         static_cast<double>(f.files_in_credit), false},
    };
    // Index 3 stays blank under AS OF. The ten figures fill 4 to 13, and the damaged count follows
    // at 15 after another blank row.
    lxw_row_t row = 4;
    for (const Figure& figure : rows) {
      note(worksheet_write_string(sheet, row, 0, figure.label, nullptr));
      write_formula(sheet, row, 1, figure.formula, figure.result, figure.amount ? amount : nullptr);
      ++row;
    }
    // Damaged records are in no other sheet: the count itself.
    ++row;
    note(worksheet_write_string(sheet, row, 0, "DAMAGED RECORDS", nullptr));
    note(worksheet_write_number(sheet, row, 1, damaged, nullptr));
  }

  // One row per bucket and a total; the files and the open balance of each
  // bucket counted over the open bills by their age (the files with no date
  // are the open ones that no age counts).
  void write_aging() {
    lxw_worksheet* sheet = aging;
    note(worksheet_set_column(sheet, 0, 0, 16, nullptr));
    note(worksheet_set_column(sheet, 1, 1, 8, nullptr));
    note(worksheet_set_column(sheet, 2, 2, 16, nullptr));
    note(worksheet_write_string(sheet, 0, 0, "age", header));
    note(worksheet_write_string(sheet, 0, 1, "files", header));
    note(worksheet_write_string(sheet, 0, 2, "open_balance", header));
    worksheet_freeze_panes(sheet, 1, 0);
    // The range ends at the last bucket, so sorting or filtering leaves the total row out.
    filter(sheet, aging_buckets.size(), 3);
    const std::string state = bills_range("state");
    const std::string age = bills_range("age_days");
    const std::string balance = bills_range("open_balance");
    const lxw_row_t last_bucket_row = aging_buckets.size();
    AgingTally total;
    for (std::size_t i = 0; i < aging_buckets.size(); ++i) {
      const AgingTally& band = aging_figures.bands[i];
      const AgingBucket& bucket = aging_buckets[i];
      const auto row = static_cast<lxw_row_t>(i + 1);
      const std::string label(bucket.label);
      note(worksheet_write_string(sheet, row, 0, label.c_str(), nullptr));
      std::string files_formula, open_formula;
      if (static_cast<int>(i) == no_date_bucket) {
        // An index from 0 is also the number, from 1, of the row above: at index 6 the sum is
        // B2:B6, the five buckets before this one. The bucket must therefore come after all the
        // dated ones.
        const std::string above = std::to_string(row);
        files_formula = "=COUNTIF(" + state + ",\"open\")-SUM(B2:B" + above + ")";
        open_formula = "=SUMIF(" + state + ",\"open\"," + balance + ")-SUM(C2:C" + above + ")";
      } else {
        // For 31 to 60 days the conditions are ">=31" and "<=60", both ends counted in, each after
        // its own copy of the age range.
        std::string ages = age + ",\">=" + std::to_string(bucket.fewest_days) + "\"";
        if (bucket.most_days != open_ended) {
          ages += "," + age + ",\"<=" + std::to_string(bucket.most_days) + "\"";
        }
        files_formula = "=COUNTIFS(" + state + ",\"open\"," + ages + ")";
        open_formula = "=SUMIFS(" + balance + "," + state + ",\"open\"," + ages + ")";
      }
      write_formula(sheet, row, 1, files_formula, static_cast<double>(band.files), nullptr);
      write_formula(sheet, row, 2, open_formula, static_cast<double>(band.open) / 100, amount);
      total.files += band.files;
      total.open += band.open;
    }
    const lxw_row_t total_row = last_bucket_row + 1;
    // Six buckets would fill sheet rows 2 to 7, with the total in row 8.
    const std::string last = std::to_string(last_bucket_row + 1);
    note(worksheet_write_string(sheet, total_row, 0, "TOTAL", nullptr));
    write_formula(sheet, total_row, 1, "=SUM(B2:B" + last + ")", static_cast<double>(total.files),
                  nullptr);
    write_formula(sheet, total_row, 2, "=SUM(C2:C" + last + ")",
                  static_cast<double>(total.open) / 100, amount);
  }
};

ExportWorkbook::ExportWorkbook(const std::string& path, const std::string& temporary_folder,
                               std::string_view drive, CalendarDate today)
    : sheets_(std::make_unique<Sheets>()) {
  Sheets& s = *sheets_;
  s.drive = drive;
  s.today = today;
  s.temporary_folder = temporary_folder;
  lxw_workbook_options options{};
  // Constant memory keeps just the current row of a sheet, so within one sheet the rows must go in
  // ascending order; Bills and Payments may still take turns.
  options.constant_memory = LXW_TRUE;
  options.tmpdir = s.temporary_folder.data();
  options.use_zip64 = LXW_FALSE;
  s.book = workbook_new_opt(path.c_str(), &options);
  if (s.book == nullptr) {
    // With no book, add_billing_file does nothing and finish returns this error's text.
    s.failure = LXW_ERROR_MEMORY_MALLOC_FAILED;
    return;
  }
  s.summary = workbook_add_worksheet(s.book, "Summary");
  s.bills = workbook_add_worksheet(s.book, "Bills");
  s.payments = workbook_add_worksheet(s.book, "Payments");
  s.aging = workbook_add_worksheet(s.book, "Aging");
  s.header = workbook_add_format(s.book);
  format_set_bold(s.header);
  s.amount = workbook_add_format(s.book);
  format_set_num_format(s.amount, std::string(amount_format_text).c_str());
  s.date = workbook_add_format(s.book);
  format_set_num_format(s.date, std::string(date_format_text).c_str());
  // How many bills will come is not known yet, so the filters span the largest number there can
  // be; that has to stay within the 1,048,576 rows of a sheet.
  s.write_header(s.bills, bill_columns, max_billing_files);
  s.write_header(s.payments, payment_columns, max_billing_files * payment_line_count);
}

ExportWorkbook::~ExportWorkbook() {
  // Never finished: what the library holds is freed without writing the
  // workbook (its temporary files are gone once closed).
  if (sheets_->book != nullptr) lxw_workbook_free(sheets_->book);
}

void ExportWorkbook::add_billing_file(const ExportRow& row) {
  Sheets& s = *sheets_;
  if (s.book == nullptr) return;
  // Raised before use: row 0 is the header, so the first bill goes to row 1.
  s.write_row(s.bills, ++s.bill_rows, bill_columns, row);
  for_each_payment_row(row, [&s](const ExportRow& payment, bool) {
    s.write_row(s.payments, ++s.payment_rows, payment_columns, payment);
  });
  add_to_summary(s.figures, row.figures);
  // The bucket goes by row.today, while AS OF shows the day given to the constructor, so the
  // caller has to use the same day for both.
  add_to_aging(s.aging_figures, row.figures, row.file.date, row.today);
}

// Returns an empty text when all went well, else the library's words for the first error. A second
// call writes nothing and returns the same.
std::string ExportWorkbook::finish(int damaged_records) {
  Sheets& s = *sheets_;
  if (s.book != nullptr) {
    s.write_summary(damaged_records);
    s.write_aging();
    // Closing is what puts the workbook together, and it is tried even when an error was noted
    // before. It frees the book whatever the outcome; the null set next keeps the destructor from
    // freeing it again.
    s.note(workbook_close(s.book));
    s.book = nullptr;
  }
  if (s.failure == LXW_NO_ERROR) return {};
  return lxw_strerror(s.failure);
}

}  // namespace claimpad::report
