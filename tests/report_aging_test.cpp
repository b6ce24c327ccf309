// Aging of the open files: the count and open balance of each age bucket,
// the bucket edges, dates after today, files with no date, and bars of full
// blocks scaled to the largest balance.

#include <string>
#include <vector>

#include "support/report_flow_fixture.h"

namespace claimpad::testing {
namespace {

using report::StepKind;

constexpr unsigned char block = 219;

// A bucket row: the label from column 3, the count ending at column 22, the
// balance ending at column 41; the bar from column 44 on.
std::string bucket_row(const std::string& label, int files, const std::string& open, int bar) {
  std::string row(80, ' ');
  row.replace(2, label.size(), label);
  const std::string count = std::to_string(files);
  row.replace(22 - count.size(), count.size(), count);
  row.replace(41 - open.size(), open.size(), open);
  row.replace(43, static_cast<std::size_t>(bar), std::string(static_cast<std::size_t>(bar), static_cast<char>(block)));
  return row;
}

class ReportAgingTest : public ReportFlowTest {};

TEST_F(ReportAgingTest, EachBucketWithItsBarAndTheTotal) {
  write_store(mixed_store());
  const ReportRun run = run_keys("G");
  ASSERT_TRUE(waiting_in(run, StepKind::show_aging)) << dump();
  EXPECT_EQ(text(1, 1, 35), " REPORTS - AGING OF THE OPEN FILES ");
  EXPECT_EQ(trimmed_row(3), "                 FILES       OPEN BALANCE");
  // 98,765.42 is the largest: 36 blocks; 750.00 of it rounds to none and
  // still gets one.
  EXPECT_EQ(row(5), bucket_row("0-30 DAYS", 1, "300.00", 1)) << dump();
  EXPECT_EQ(row(7), bucket_row("31-60 DAYS", 0, "0.00", 0));
  EXPECT_EQ(row(9), bucket_row("61-90 DAYS", 1, "750.00", 1));
  EXPECT_EQ(row(11), bucket_row("91-180 DAYS", 1, "98,765.42", 36));
  EXPECT_EQ(row(13), bucket_row("OVER 180 DAYS", 1, "200.00", 1));
  EXPECT_EQ(row(15), bucket_row("NO DATE", 2, "424.50", 1));
  EXPECT_EQ(row(18), bucket_row("TOTAL", 6, "100,439.92", 0));
  EXPECT_EQ(screen.cell(11, 80).character, ' ') << "the bar leaves the last column free";
}

// One open file at each side of every edge; today (5 March 2026) is age 0
// and a later date counts as age 0 too.
TEST_F(ReportAgingTest, BucketEdgesAndBarsInProportion) {
  const char* dates[] = {"3/5/26",  "12/31/26", "2/3/26",  "2/2/26",  "1/4/26",  "1/3/26",
                         "12/5/25", "12/4/25", "9/6/25",  "9/5/25",  "", "3/5/1926"};
  std::vector<BillingFile> files;
  for (const char* date : dates) files.push_back(billing_file(date, "P", "", "DR", 100));
  files[10].total_charges = 400;  // the one with no date: the largest balance
  write_store(files);
  const ReportRun run = run_keys("g");
  ASSERT_TRUE(waiting_in(run, StepKind::show_aging)) << dump();
  EXPECT_EQ(row(5), bucket_row("0-30 DAYS", 3, "300.00", 27)) << dump();
  EXPECT_EQ(row(7), bucket_row("31-60 DAYS", 2, "200.00", 18));
  EXPECT_EQ(row(9), bucket_row("61-90 DAYS", 2, "200.00", 18));
  EXPECT_EQ(row(11), bucket_row("91-180 DAYS", 2, "200.00", 18));
  EXPECT_EQ(row(13), bucket_row("OVER 180 DAYS", 2, "200.00", 18));
  EXPECT_EQ(row(15), bucket_row("NO DATE", 1, "400.00", 36));
  EXPECT_EQ(row(18), bucket_row("TOTAL", 12, "1,500.00", 0));
}

}  // namespace
}  // namespace claimpad::testing
