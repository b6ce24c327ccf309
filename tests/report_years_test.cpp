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

class ReportYearsTest : public ReportFlowTest {};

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

}  // namespace
}  // namespace claimpad::testing
