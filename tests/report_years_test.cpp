// By year of the payment date: insurance, own payments and their sum per
// calendar year, newest first, then the lines with no date; lines that paid
// nothing are left out; twenty years a page.

#include <string>
#include <vector>

#include "support/report_flow_fixture.h"

namespace claimpad::testing {
namespace {

using report::StepKind;

// A year row: the year from column 3, the three amounts ending at columns
// 33, 55 and 77.
std::string year_row(const std::string& year, const std::string& insurance,
                     const std::string& own, const std::string& total) {
  std::string row(80, ' ');
  const auto end_at = [&row](int column, const std::string& text) {
    row.replace(static_cast<std::size_t>(column) - text.size(), text.size(), text);
  };
  row.replace(2, year.size(), year);
  end_at(33, insurance);
  end_at(55, own);
  end_at(77, total);
  return row;
}

// A row per patient: the year from column 1, the patient from column 9,
// the three amounts ending at columns 45, 62 and 79.
std::string patient_row(const std::string& year, const std::string& patient,
                        const std::string& insurance, const std::string& own,
                        const std::string& total) {
  std::string row(80, ' ');
  const auto end_at = [&row](int column, const std::string& text) {
    row.replace(static_cast<std::size_t>(column) - text.size(), text.size(), text);
  };
  row.replace(0, year.size(), year);
  row.replace(8, patient.size(), patient);
  end_at(45, insurance);
  end_at(62, own);
  end_at(79, total);
  return row;
}

class ReportYearsTest : public ReportFlowTest {
 protected:
  void expect_rows(const std::vector<std::string>& rows) {
    for (std::size_t i = 0; i < 20; ++i) {
      const std::string want = i < rows.size() ? rows[i] : std::string(80, ' ');
      EXPECT_EQ(row(3 + static_cast<int>(i)), want) << "row " << 3 + i << dump();
    }
  }
};

TEST_F(ReportYearsTest, NewestYearFirstThenNoDate) {
  write_store(mixed_store());
  const ReportRun run = run_keys("Y");
  ASSERT_TRUE(waiting_in(run, StepKind::show_by_year)) << dump();
  EXPECT_EQ(text(1, 1, 39), " REPORTS - BY YEAR OF THE PAYMENT DATE ");
  EXPECT_EQ(row(2), year_row("YEAR", "INSURANCE", "OWN PAYMENTS", "TOTAL PAID"));
  EXPECT_EQ(row(3), year_row("2026", "450.25", "50.00", "500.25")) << dump();
  EXPECT_EQ(row(4), year_row("2025", "200.00", "100.01", "300.01"));
  EXPECT_EQ(row(5), year_row("2024", "0.00", "25.50", "25.50"));
  EXPECT_EQ(row(6), year_row("2000", "150.00", "0.00", "150.00"));
  EXPECT_EQ(row(7), year_row("NO DATE", "0.00", "30.00", "30.00"));
  EXPECT_EQ(trimmed_row(8), "");
}

TEST_F(ReportYearsTest, LinesThatPaidNothingAreLeftOutAndManyYearsPage) {
  std::vector<BillingFile> files;
  for (int year = 1990; year <= 2014; ++year) {
    BillingFile file = billing_file("1/1/90", "P", "", "DR", 1000);
    file = with_line(file, 1, "6/1/" + std::to_string(year), "", 1, 2);
    file = with_line(file, 2, "7/1/" + std::to_string(year + 100), "", 0, 0);  // paid nothing
    files.push_back(file);
  }
  write_store(files);
  ReportRun run = run_keys("Y");
  ASSERT_TRUE(waiting_in(run, StepKind::show_by_year)) << dump();
  EXPECT_EQ(row(3), year_row("2014", "1.00", "2.00", "3.00")) << dump();
  EXPECT_EQ(row(22), year_row("1995", "1.00", "2.00", "3.00"));
  EXPECT_EQ(text(23, 1, 12), "PAGE 1 OF 2 ");
  run = run_keys("YN");
  ASSERT_TRUE(waiting_in(run, StepKind::show_by_year)) << dump();
  EXPECT_EQ(row(7), year_row("1990", "1.00", "2.00", "3.00"));
  EXPECT_EQ(trimmed_row(8), "");
}

// The first and the last year a typed date can have are rows like any
// other, and a year whose payments add up to nothing still has its row.
TEST_F(ReportYearsTest, TheEdgesOfTheCalendarAndAYearThatAddsUpToNothing) {
  BillingFile file = billing_file("1/1/90", "P", "", "DR", 1000);
  file = with_line(file, 1, "1/1/0001", "", 1, 0);
  file = with_line(file, 2, "12/31/9999", "", 0, 2);
  file = with_line(file, 3, "5/5/2020", "", 0, 10);
  file = with_line(file, 4, "6/6/2020", "", 0, -10);
  write_store({file});
  const ReportRun run = run_keys("Y");
  ASSERT_TRUE(waiting_in(run, StepKind::show_by_year)) << dump();
  EXPECT_EQ(row(3), year_row("9999", "0.00", "2.00", "2.00")) << dump();
  EXPECT_EQ(row(4), year_row("2020", "0.00", "0.00", "0.00"));
  EXPECT_EQ(row(5), year_row("1", "1.00", "0.00", "1.00"));
  EXPECT_EQ(trimmed_row(6), "");
}

// Y again: each year's patients by name (alike names one, shown as first
// met in the store), then the year's total, which is that year's row of the
// first view; Y once more goes back to it.
TEST_F(ReportYearsTest, YAgainShowsEachYearPerPatientWithItsTotal) {
  write_store(mixed_store());
  ReportRun run = run_keys("YY");
  ASSERT_TRUE(waiting_in(run, StepKind::show_by_year)) << dump();
  EXPECT_EQ(row(1), " REPORTS - BY YEAR OF THE PAYMENT DATE, PER PATIENT" + std::string(12, ' ') +
                        "AS OF 03/05/2026 ");
  EXPECT_EQ(row(2), patient_row("YEAR", "PATIENT", "INSURANCE", "OWN PAYMENTS", "TOTAL PAID"));
  expect_rows({
      patient_row("2026", "SMITH", "450.25", "50.00", "500.25"),
      patient_row("2026", "TOTAL", "450.25", "50.00", "500.25"),
      patient_row("2025", "M\x81LLER", "100.00", "100.00", "200.00"),
      patient_row("2025", "O'HARA, J", "0.00", "0.01", "0.01"),
      patient_row("2025", "SMITH", "100.00", "0.00", "100.00"),
      patient_row("2025", "TOTAL", "200.00", "100.01", "300.01"),
      patient_row("2024", "SMITH", "0.00", "25.50", "25.50"),
      patient_row("2024", "TOTAL", "0.00", "25.50", "25.50"),
      patient_row("2000", "DOE", "150.00", "0.00", "150.00"),
      patient_row("2000", "TOTAL", "150.00", "0.00", "150.00"),
      patient_row("NO DATE", "M\x81LLER", "0.00", "30.00", "30.00"),
      patient_row("NO DATE", "TOTAL", "0.00", "30.00", "30.00"),
  });
  EXPECT_EQ(trimmed_row(23), "PAGE 1 OF 1  N/NEXT PAGE  B/BACK A PAGE   Y/YEAR TOTALS");
  run = run_keys("YYY");
  ASSERT_TRUE(waiting_in(run, StepKind::show_by_year)) << dump();
  EXPECT_EQ(text(1, 1, 39), " REPORTS - BY YEAR OF THE PAYMENT DATE ");
  EXPECT_EQ(row(3), year_row("2026", "450.25", "50.00", "500.25")) << dump();
  EXPECT_EQ(trimmed_row(23), "PAGE 1 OF 1  N/NEXT PAGE  B/BACK A PAGE   Y/PER PATIENT");
}

// Many patients in a year page like any list, the year's total after the
// last of them; a year's patients and its total add up whatever the page;
// each view starts at its first page.
TEST_F(ReportYearsTest, PerPatientPagesAndEveryYearAddsUp) {
  std::vector<BillingFile> files;
  for (int n = 0; n < 30; ++n) {
    BillingFile file = billing_file("1/1/25", "P" + std::to_string(100 + n), "", "DR", 1000);
    file = with_line(file, 1, "3/3/25", "", 1.01, 2);
    file = with_line(file, 2, "4/4/24", "", 0, n);
    files.push_back(file);
  }
  files.push_back(with_line(billing_file("1/1/25", "", "", "DR", 10), 1, "5/5/25", "", 0, 7));
  write_store(files);
  ReportRun run = run_keys("YNY");
  ASSERT_TRUE(waiting_in(run, StepKind::show_by_year)) << dump();
  EXPECT_EQ(row(3), patient_row("2025", "(NO NAME)", "0.00", "7.00", "7.00")) << dump();
  EXPECT_EQ(row(4), patient_row("2025", "P100", "1.01", "2.00", "3.01"));
  EXPECT_EQ(text(23, 1, 12), "PAGE 1 OF 4 ");
  run = run_keys("YYN");
  ASSERT_TRUE(waiting_in(run, StepKind::show_by_year)) << dump();
  EXPECT_EQ(row(3), patient_row("2025", "P119", "1.01", "2.00", "3.01")) << dump();
  EXPECT_EQ(row(13), patient_row("2025", "P129", "1.01", "2.00", "3.01"));
  EXPECT_EQ(row(14), patient_row("2025", "TOTAL", "30.30", "67.00", "97.30"));
  // 2024: P100 paid 0 own (a line that paid nothing is left out).
  EXPECT_EQ(row(15), patient_row("2024", "P101", "0.00", "1.00", "1.00"));
  run = run_keys("YYNNN");
  ASSERT_TRUE(waiting_in(run, StepKind::show_by_year)) << dump();
  EXPECT_EQ(row(3), patient_row("2024", "P129", "0.00", "29.00", "29.00")) << dump();
  EXPECT_EQ(row(4), patient_row("2024", "TOTAL", "0.00", "435.00", "435.00"));
  EXPECT_EQ(trimmed_row(5), "");
  EXPECT_EQ(text(23, 1, 12), "PAGE 4 OF 4 ");
  run = run_keys("YYNNNY");
  ASSERT_TRUE(waiting_in(run, StepKind::show_by_year)) << dump();
  EXPECT_EQ(row(3), year_row("2025", "30.30", "67.00", "97.30")) << dump();
  EXPECT_EQ(row(4), year_row("2024", "0.00", "435.00", "435.00"));
}

TEST_F(ReportYearsTest, PerPatientWithoutPayments) {
  write_store({billing_file("1/1/25", "P", "", "DR", 10)});
  const ReportRun run = run_keys("YY");
  ASSERT_TRUE(waiting_in(run, StepKind::show_by_year)) << dump();
  EXPECT_EQ(trimmed_row(4), "    NO PAYMENTS.");
  EXPECT_EQ(trimmed_row(5), "");
}

}  // namespace
}  // namespace claimpad::testing
