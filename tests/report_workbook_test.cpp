// The export's workbook read back by a real spreadsheet program, gnumeric's
// ssconvert, with every formula recalculated: the Bills and Payments
// sheets hold the cells of BILLS-C.CSV and CLAIMS-C.CSV, cell by cell; the
// Summary's and the Aging sheet's formulas come to the figures of the
// summary and aging screens; amounts are numbers, dates real dates, check
// and account numbers text with their leading zeros, names UTF-8; every
// sheet has its header row frozen, and the tables a filter. Without
// ssconvert each test says that it was skipped.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/csv_reading.h"
#include "support/report_flow_fixture.h"
#include "support/screen_figures.h"
#include "support/temporary_folder.h"

namespace claimpad::testing {
namespace {

using report::StepKind;
using Table = std::vector<std::vector<std::string>>;

// The mixed store and one file whose account and check number start with
// zeros and whose patient has a letter beyond ASCII ("MUÑOZ").
std::vector<BillingFile> store_with_leading_zeros() {
  std::vector<BillingFile> files = mixed_store();
  files.push_back(with_line(billing_file("01/15/26", "MU\xA5OZ", "DENTAL", "DR PAZ", 120, "000777"),
                            1, "01/30/26", "000451", 20, 0));
  return files;
}

const std::set<std::string> amount_columns = {"total_charges", "insurance_paid", "own_paid",
                                              "open_balance", "insurance", "own", "balance"};

class ReportWorkbookTest : public ReportFlowTest {
 protected:
  void SetUp() override {
    if (std::system("ssconvert --version >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "ssconvert (gnumeric) is not installed, so the workbook is not read back";
    }
  }

  // Every sheet of the workbook as text, recalculated (or with the results
  // its formulas carry): as the cells show ("preserve") or as the values
  // they hold ("raw"). Sheet name to table.
  std::map<std::string, Table> read_back(const std::string& format, bool recalculated = true) {
    const std::filesystem::path out =
        folder / ("read-" + format + (recalculated ? "" : "-as-written"));
    std::filesystem::create_directory(out);
    const std::string command = std::string("ssconvert -T Gnumeric_stf:stf_assistant ") +
                                (recalculated ? "--recalc " : "") + "-S -O 'format=" + format +
                                "' CLAIMS-C.XLSX '" + out.string() + "/%s.csv' >'" +
                                out.string() + ".log' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << read_file_bytes(out.string() + ".log");
    std::map<std::string, Table> sheets;
    for (const char* name : {"Summary", "Bills", "Payments", "Aging"}) {
      sheets[name] = read_csv(read_file_bytes(out / (std::string(name) + ".csv")));
    }
    return sheets;
  }

  // The workbook as the spreadsheet program's own XML, where a formula is
  // the cell's text.
  std::string as_spreadsheet_xml() {
    const std::filesystem::path xml = folder / "workbook.xml";
    const std::string command = "ssconvert -T Gnumeric_XmlIO:sax:0 CLAIMS-C.XLSX '" + xml.string() +
                                "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return read_file_bytes(xml);
  }

  void export_store(const std::vector<BillingFile>& files) {
    write_store(files);
    ASSERT_TRUE(waiting_in(run_keys("E"), StepKind::run_export)) << dump();
  }
};

// The same cells, an amount compared as the number it shows.
void expect_same_cells(const Table& sheet, const Table& csv, const std::string& name) {
  ASSERT_EQ(sheet.size(), csv.size()) << name;
  ASSERT_FALSE(csv.empty());
  const std::vector<std::string>& header = csv[0];
  int failures = 0;
  for (std::size_t r = 0; r < csv.size(); ++r) {
    ASSERT_EQ(sheet[r].size(), header.size()) << name << " row " << r;
    for (std::size_t c = 0; c < header.size(); ++c) {
      const bool amount = r > 0 && amount_columns.count(header[c]) > 0;
      const bool same = amount ? shown_cents(sheet[r][c]) == shown_cents(csv[r][c]) &&
                                     sheet[r][c].empty() == csv[r][c].empty()
                               : sheet[r][c] == csv[r][c];
      if (!same && ++failures <= 5) {
        ADD_FAILURE() << name << " row " << r << " " << header[c] << ": the workbook shows \""
                      << sheet[r][c] << "\", the CSV file has \"" << csv[r][c] << "\"";
      }
    }
  }
}

TEST_F(ReportWorkbookTest, TheBillsAndPaymentsSheetsHoldTheCellsOfTheCsvFiles) {
  export_store(store_with_leading_zeros());
  const Table bills = read_csv(read_file_bytes(folder / "BILLS-C.CSV"));
  const Table claims = read_csv(read_file_bytes(folder / "CLAIMS-C.CSV"));
  ASSERT_EQ(bills.size(), 10u);
  ASSERT_EQ(claims.size(), 11u);
  std::map<std::string, Table> shown = read_back("preserve");
  expect_same_cells(shown["Bills"], bills, "Bills");
  expect_same_cells(shown["Payments"], claims, "Payments");
  // Amounts with their commas and two decimals, as #,##0.00 shows them.
  EXPECT_EQ(shown["Bills"][6][7], "98,765.43");
  EXPECT_EQ(shown["Bills"][2][9], "25.50");
  // The last file: its zeros and its name.
  const std::vector<std::string>& last_bill = shown["Bills"].back();
  EXPECT_EQ(last_bill[3], "MU\xC3\x91OZ") << "UTF-8";
  EXPECT_EQ(last_bill[6], "000777") << "the account number as text";
  EXPECT_EQ(shown["Payments"].back()[11], "000451") << "the check number as text";
}

TEST_F(ReportWorkbookTest, AmountsAreNumbersDatesRealDatesAndNumbersWithZerosText) {
  export_store(store_with_leading_zeros());
  std::map<std::string, Table> raw = read_back("raw");
  const std::vector<std::string>& first = raw["Bills"].at(1);
  EXPECT_EQ(first[2], "46024") << "2026-01-02 as the spreadsheet's day number";
  EXPECT_EQ(first[7], "1000") << "an amount is a number";
  EXPECT_EQ(first[12], "62") << "the age in days is a number";
  EXPECT_EQ(raw["Bills"].at(3)[10], "-50") << "a credit is a negative number";
  EXPECT_EQ(raw["Bills"].at(2)[2], "") << "no date, no cell";
  EXPECT_EQ(raw["Bills"].back()[6], "000777");
  EXPECT_EQ(raw["Payments"].back()[11], "000451");
  EXPECT_EQ(raw["Payments"].back()[10], "46052") << "2026-01-30";
}

// Spreadsheets agree on the days only from 1900-03-01 on (one takes 1900 for
// a leap year): an earlier date stays ISO text, as in the CSV file.
TEST_F(ReportWorkbookTest, DatesBeforeMarch1900StayText) {
  export_store({billing_file("2/28/1900", "OLD", "", "DR WHO", 10),
                billing_file("3/1/1900", "OLD", "", "DR WHO", 10),
                billing_file("1/1/9999", "LAST", "", "DR WHO", 10)});
  std::map<std::string, Table> raw = read_back("raw");
  ASSERT_EQ(raw["Bills"].size(), 4u);
  EXPECT_EQ(raw["Bills"][1][2], "1900-02-28");
  EXPECT_EQ(raw["Bills"][2][2], "61") << "1900-03-01 is day 61";
  EXPECT_EQ(raw["Bills"][3][2], "2958101") << "9999-01-01, in the last year a spreadsheet has";
  expect_same_cells(read_back("preserve")["Bills"], read_csv(read_file_bytes(folder / "BILLS-C.CSV")),
                    "Bills");
}

// Each figure of the Summary sheet comes to the summary screen's figure,
// and each bucket of the Aging sheet to the aging screen's; the figures
// are formulas over the Bills sheet, not numbers written in.
TEST_F(ReportWorkbookTest, TheFormulasComeToTheFiguresOfTheScreens) {
  export_store(store_with_leading_zeros());
  std::map<std::string, Table> shown = read_back("preserve");
  std::map<std::string, long long> summary;
  for (const std::vector<std::string>& row : shown["Summary"]) {
    if (row.size() == 2 && !row[0].empty()) summary[row[0]] = shown_cents(row[1]);
  }
  ASSERT_TRUE(waiting_in(run_keys("S"), StepKind::show_summary)) << dump();
  const auto screen = [this](const std::string& label) {
    const std::optional<long long> figure = labelled_figure(this->screen, 10, label);
    EXPECT_TRUE(figure.has_value()) << label << "\n" << dump();
    return figure.value_or(-1);
  };
  for (const char* label : {"BILLING FILES", "TOTAL CHARGES", "INSURANCE PAYMENTS", "OWN PAYMENTS",
                            "OPEN BALANCE", "CREDITS", "NET OWED", "OPEN FILES",
                            "SETTLED FILES", "FILES IN CREDIT", "DAMAGED RECORDS"}) {
    ASSERT_TRUE(summary.count(label) != 0) << label << " is not on the Summary sheet";
    EXPECT_EQ(summary.at(label), screen(label)) << label;
  }
  EXPECT_EQ(summary.at("BILLING FILES"), 9);
  EXPECT_EQ(summary.at("CREDITS"), -5000);
  EXPECT_EQ(summary.at("NET OWED"),
            screen("TOTAL CHARGES") - screen("INSURANCE PAYMENTS") - screen("OWN PAYMENTS"));

  ASSERT_TRUE(waiting_in(run_keys("G"), StepKind::show_aging)) << dump();
  const Table& aging = shown["Aging"];
  ASSERT_EQ(aging.size(), 8u);
  for (std::size_t i = 1; i < aging.size(); ++i) {
    const int row = i < 7 ? 3 + 2 * static_cast<int>(i) : 18;
    EXPECT_EQ(aging[i][0], trimmed_row(row).substr(2, aging[i][0].size())) << dump();
    EXPECT_EQ(shown_cents(aging[i][1]), shown_cents(text(row, 17, 6))) << aging[i][0];
    EXPECT_EQ(shown_cents(aging[i][2]), shown_cents(text(row, 23, 19))) << aging[i][0];
  }
  EXPECT_EQ(aging[1][2], "300.00") << "0-30 days: the file of 3/3/2030";
  EXPECT_EQ(aging[2][2], "100.00") << "31-60 days: the file of 01/15/26, 49 days";

  const std::string xml = as_spreadsheet_xml();
  for (const char* formula :
       {">=count(Bills!A2:A10)<", ">=sum(Bills!H2:H10)<", ">=sum(Bills!K2:K10)<",
        ">=sumif(Bills!L2:L10,&quot;open&quot;,Bills!K2:K10)<",
        ">=countif(Bills!L2:L10,&quot;credit&quot;)<",
        ">=countifs(Bills!L2:L10,&quot;open&quot;,Bills!M2:M10,&quot;&gt;=181&quot;)<",
        ">=sum(B2:B7)<"}) {
    EXPECT_NE(xml.find(formula), std::string::npos) << formula;
  }
}

// A program that shows the workbook without recalculating it (a viewer, a
// preview) shows the results the formulas carry: the same figures.
TEST_F(ReportWorkbookTest, TheResultsTheFormulasCarryAreWhatTheyComeTo) {
  export_store(store_with_leading_zeros());
  std::map<std::string, Table> recalculated = read_back("preserve");
  std::map<std::string, Table> as_written = read_back("preserve", false);
  for (const char* sheet : {"Summary", "Aging"}) {
    ASSERT_FALSE(recalculated[sheet].empty()) << sheet;
    EXPECT_EQ(as_written[sheet], recalculated[sheet]) << sheet;
  }
  ASSERT_GT(as_written["Summary"].size(), 4u);
  EXPECT_EQ(as_written["Summary"][4], (std::vector<std::string>{"BILLING FILES", "9"}));
}

TEST_F(ReportWorkbookTest, EverySheetHasItsHeaderFrozenAndEveryTableAFilter) {
  export_store(mixed_store());
  const std::string xml = as_spreadsheet_xml();
  std::size_t frozen = 0;
  for (std::size_t at = 0; (at = xml.find("<gnm:FreezePanes FrozenTopLeft=\"A1\" "
                                          "UnfrozenTopLeft=\"A2\"/>", at)) != std::string::npos;
       ++at) {
    ++frozen;
  }
  EXPECT_EQ(frozen, 4u);
  for (const char* filter : {"<gnm:Filter Area=\"A1:R32768\"/>", "<gnm:Filter Area=\"A1:T294904\"/>",
                             "<gnm:Filter Area=\"A1:C7\"/>"}) {
    EXPECT_NE(xml.find(filter), std::string::npos) << filter;
  }
  EXPECT_NE(xml.find("<gnm:ColInfo No=\"3\" Unit=\"119.2\" HardSize=\"1\" Count=\"3\"/>"),
            std::string::npos)
      << "names, reasons and providers get 22 characters";
}

// A store with no billing file still gives a workbook whose formulas work.
TEST_F(ReportWorkbookTest, AnEmptyStoreGivesZeros) {
  export_store({});
  std::map<std::string, Table> shown = read_back("preserve");
  ASSERT_EQ(shown["Bills"].size(), 1u) << "the header alone";
  std::map<std::string, std::string> summary;
  for (const std::vector<std::string>& row : shown["Summary"]) {
    if (row.size() == 2) summary[row[0]] = row[1];
  }
  EXPECT_EQ(summary["BILLING FILES"], "0");
  EXPECT_EQ(summary["TOTAL CHARGES"], "0.00");
  EXPECT_EQ(summary["NET OWED"], "0.00");
  EXPECT_EQ(shown["Aging"].back(), (std::vector<std::string>{"TOTAL", "0", "0.00"}));
}

}  // namespace
}  // namespace claimpad::testing
