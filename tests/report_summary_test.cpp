// The summary, the first screen of the report program: every figure of a
// store with deleted, damaged, settled and credit files, the damaged
// numbers, the look, and totals too large for any one billing file.

#include <string>
#include <vector>

#include "core/cents.h"
#include "support/report_flow_fixture.h"

namespace claimpad::testing {
namespace {

using report::StepKind;

constexpr unsigned char blue = 0x1F;
constexpr unsigned char red = 0x4F;

// A summary row: the label from column 10, the figure ending at column 55.
std::string summary_row(const std::string& label, const std::string& figure) {
  std::string row(80, ' ');
  row.replace(9, label.size(), label);
  row.replace(55 - figure.size(), figure.size(), figure);
  return row;
}

class ReportSummaryTest : public ReportFlowTest {
 protected:
  void expect_rows(const std::vector<std::pair<int, std::string>>& rows) {
    std::vector<std::string> expected(26, std::string(80, ' '));
    for (const auto& [r, text] : rows) expected[r] = text;
    for (int r = 2; r <= 23; ++r) EXPECT_EQ(row(r), expected[r]) << "row " << r << dump();
  }
};

TEST_F(ReportSummaryTest, IsTheFirstScreenAndAddsUpOnlyTheCountedFiles) {
  write_store(mixed_store());
  const ReportRun run = run_keys("");
  ASSERT_TRUE(waiting_in(run, StepKind::show_summary)) << dump();
  EXPECT_EQ(row(1), " REPORTS - SUMMARY" + std::string(45, ' ') + "AS OF 03/05/2026 ");
  expect_rows({
      {3, summary_row("BILLING FILES", "8")},
      {5, summary_row("TOTAL CHARGES", "101,395.68")},
      {6, summary_row("INSURANCE PAYMENTS", "800.25")},
      {7, summary_row("OWN PAYMENTS", "205.51")},
      {8, summary_row("OPEN BALANCE", "100,439.92")},
      {9, summary_row("CREDITS", "-50.00")},
      {10, summary_row("NET OWED", "100,389.92")},
      {12, summary_row("OPEN FILES", "6")},
      {13, summary_row("SETTLED FILES", "1")},
      {14, summary_row("FILES IN CREDIT", "1")},
      {15, summary_row("DUE FOR FOLLOW-UP", "0")},
      {17, summary_row("DAMAGED RECORDS", "3")},
      {18, summary_row("NUMBERS: 6, 8, 10", "")},
  });
  EXPECT_EQ(row(24),
            " S/SUMMARY O/OPEN P/PROVIDER A/PATIENT G/AGING Y/YEAR W/WORKLIST E/EXPORT M/BACK");
  // White on red bars over a white on blue screen, the cursor hidden.
  EXPECT_TRUE(attribute_run(screen, 1, 1, 80, red));
  EXPECT_TRUE(attribute_run(screen, 24, 1, 80, red));
  for (int r = 2; r <= 23; ++r) EXPECT_TRUE(attribute_run(screen, r, 1, 80, blue)) << r;
  EXPECT_TRUE(attribute_run(screen, 25, 1, 80, blue));
  EXPECT_FALSE(screen.cursor_shown());
}

TEST_F(ReportSummaryTest, AnEmptyStoreAndAStoreOfDeletedFilesShowZeros) {
  for (const std::vector<BillingFile>& files :
       {std::vector<BillingFile>{}, std::vector<BillingFile>{deleted_file(), deleted_file()}}) {
    write_store(files);
    const ReportRun run = run_keys("");
    ASSERT_TRUE(waiting_in(run, StepKind::show_summary)) << dump();
    expect_rows({
        {3, summary_row("BILLING FILES", "0")},
        {5, summary_row("TOTAL CHARGES", "0.00")},
        {6, summary_row("INSURANCE PAYMENTS", "0.00")},
        {7, summary_row("OWN PAYMENTS", "0.00")},
        {8, summary_row("OPEN BALANCE", "0.00")},
        {9, summary_row("CREDITS", "0.00")},
        {10, summary_row("NET OWED", "0.00")},
        {12, summary_row("OPEN FILES", "0")},
        {13, summary_row("SETTLED FILES", "0")},
        {14, summary_row("FILES IN CREDIT", "0")},
      {15, summary_row("DUE FOR FOLLOW-UP", "0")},
        {17, summary_row("DAMAGED RECORDS", "0")},
    });
  }
}

// Amounts that single precision holds but that lie beyond the range every
// amount keeps are damage too: counted by number, never summed.
TEST_F(ReportSummaryTest, AmountsFarOutOfRangeAreDamagedNotSummed) {
  write_store({billing_file("1/1/93", "HUGE", "", "", 1e38),
               with_line(billing_file("1/1/93", "OWES", "", "", 5), 1, "", "", -1e30, 0),
               billing_file("1/1/93", "JUST", "", "", 1e6),
               billing_file("1/1/93", "KEPT", "", "", 999999.99)});
  const ReportRun run = run_keys("");
  ASSERT_TRUE(waiting_in(run, StepKind::show_summary)) << dump();
  EXPECT_EQ(row(3), summary_row("BILLING FILES", "1"));
  EXPECT_EQ(row(5), summary_row("TOTAL CHARGES", "999,999.99"));
  EXPECT_EQ(row(17), summary_row("DAMAGED RECORDS", "3"));
  EXPECT_EQ(trimmed_row(18), "         NUMBERS: 1, 2, 3") << dump();
}

// More damaged records than the rows hold: as many numbers as fit, then how
// many more there are, never past the screen's edge.
TEST_F(ReportSummaryTest, ManyDamagedRecordsListWhatFitsAndHowManyMore) {
  std::vector<BillingFile> files(400, billing_file("1/1/93", "X", "", "", 1e39));
  files.push_back(billing_file("1/1/93", "KEPT", "", "", 5));
  write_store(files);
  const ReportRun run = run_keys("");
  ASSERT_TRUE(waiting_in(run, StepKind::show_summary)) << dump();
  EXPECT_EQ(row(3), summary_row("BILLING FILES", "1"));
  EXPECT_EQ(row(17), summary_row("DAMAGED RECORDS", "400"));
  EXPECT_EQ(text(18, 10, 22), "NUMBERS: 1, 2, 3, 4, 5") << dump();
  // The numbers shown run on without a gap, and with the count of the
  // others they make all 400.
  std::string listed;
  for (int r = 18; r <= 21; ++r) listed += trimmed_row(r).substr(9) + " ";
  const std::size_t more = listed.find(" AND ");
  ASSERT_NE(more, std::string::npos) << dump();
  int expected_number = 1;
  std::size_t at = std::string("NUMBERS:").size();
  while (at < more) {
    const std::size_t end = listed.find(',', at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(std::stoi(listed.substr(at, end - at)), expected_number++) << listed;
    at = end + 2;
  }
  EXPECT_EQ(listed.substr(more), " AND " + std::to_string(400 - (expected_number - 1)) + " MORE ");
  EXPECT_GT(expected_number, 50) << "the rows are used";
  for (int r = 18; r <= 21; ++r) EXPECT_EQ(text(r, 80, 1), " ") << "nothing at the edge";
  EXPECT_EQ(trimmed_row(22), "");
}

// A full store of the largest charges: the totals keep every digit, exact
// to the cent, in their column.
TEST_F(ReportSummaryTest, TotalsOfAFullStoreKeepEveryDigit) {
  std::vector<BillingFile> files(32767, with_line(billing_file("1/1/93", "X", "", "", 999999.99), 1,
                                                  "", "", 0.01, 0.02));
  write_store(files);
  const ReportRun run = run_keys("");
  ASSERT_TRUE(waiting_in(run, StepKind::show_summary)) << dump();
  EXPECT_EQ(row(3), summary_row("BILLING FILES", "32767"));
  EXPECT_EQ(row(5), summary_row("TOTAL CHARGES", "32,766,999,672.33"));
  EXPECT_EQ(row(6), summary_row("INSURANCE PAYMENTS", "327.67"));
  EXPECT_EQ(row(7), summary_row("OWN PAYMENTS", "655.34"));
  EXPECT_EQ(row(8), summary_row("OPEN BALANCE", "32,766,998,689.32"));
  EXPECT_EQ(row(10), summary_row("NET OWED", "32,766,998,689.32"));
}

// The figures a screen row reads, as whole cents.
Cents cents_of(const std::string& row_text) {
  std::string digits;
  for (const char c : row_text.substr(33)) {
    if (c == '-' || (c >= '0' && c <= '9')) digits += c;
  }
  return std::stoll(digits);
}

// What is owed in the end is what was charged less every payment, to the
// cent, however the files stand: the credits are exactly what the open
// balance leaves out. Damaged files count in neither.
TEST_F(ReportSummaryTest, NetOwedIsTheChargesLessEveryPayment) {
  struct Case {
    const char* what;
    std::vector<BillingFile> files;
    const char* credits;
    const char* net_owed;
  };
  const BillingFile owes = with_line(billing_file("1/1/25", "A", "", "DR A", 3223.64), 1, "", "", 0, 0);
  const BillingFile back = with_line(billing_file("1/1/25", "B", "", "DR B", 100), 1, "", "", 90, 50);
  const BillingFile settled =
      with_line(billing_file("1/1/25", "C", "", "DR C", 0.3), 1, "", "", 0.1, 0.2);
  const BillingFile many = with_line(
      with_line(with_line(billing_file("1/1/25", "D", "", "DR D", 0.01), 1, "", "", 0.07, -0.03), 2,
                "", "", -0.01, 0.02),
      9, "", "", 0.01, 0.01);
  const BillingFile refunded = with_line(with_line(billing_file("1/1/25", "E", "", "", 500), 1, "",
                                                   "", 600, 0),
                                         2, "", "", -99.45, 0);
  const BillingFile damaged = billing_file("1/1/25", "F", "", "", 1e39);
  const std::vector<Case> cases = {
      {"one file open", {owes}, "0.00", "3,223.64"},
      {"one file 40.00 in credit beside it", {owes, back}, "-40.00", "3,183.64"},
      {"a settled file of tenths", {settled, owes}, "0.00", "3,223.64"},
      {"cents paid back and forth", {many, back}, "-40.06", "-40.06"},
      {"a refund leaves a credit of cents", {refunded, owes}, "-0.55", "3,223.09"},
      {"only credits", {back, back, back}, "-120.00", "-120.00"},
      {"damaged files add nothing", {damaged, back, owes, damaged}, "-40.00", "3,183.64"},
  };
  for (const Case& c : cases) {
    write_store(c.files);
    const ReportRun run = run_keys("");
    ASSERT_TRUE(waiting_in(run, StepKind::show_summary)) << c.what << dump();
    EXPECT_EQ(row(9), summary_row("CREDITS", c.credits)) << c.what;
    EXPECT_EQ(row(10), summary_row("NET OWED", c.net_owed)) << c.what;
    EXPECT_EQ(cents_of(row(10)), cents_of(row(5)) - cents_of(row(6)) - cents_of(row(7)))
        << c.what << dump();
    EXPECT_EQ(cents_of(row(10)), cents_of(row(8)) + cents_of(row(9))) << c.what;
  }
}

}  // namespace
}  // namespace claimpad::testing
