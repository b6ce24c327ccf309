// Open items: every open billing file with its figures and age, oldest
// first with files of no date last, re-ordered by open balance or number,
// twenty a page.

#include <string>
#include <vector>

#include "support/report_flow_fixture.h"

namespace claimpad::testing {
namespace {

using report::StepKind;

std::string right(const std::string& text, std::size_t width) {
  return std::string(width - text.size(), ' ') + text;
}

// One row as the columns stand: number 1-5, date 7-14, patient 16-25,
// provider 27-39, charges 40-51, paid 52-63, open 64-75, age 76-80.
std::string item_row(int number, const std::string& date, const std::string& patient,
                     const std::string& provider, const std::string& charges,
                     const std::string& paid, const std::string& open, const std::string& age) {
  std::string row(80, ' ');
  row.replace(0, 5, right(std::to_string(number), 5));
  row.replace(6, date.size(), date);
  row.replace(15, patient.size(), patient);
  row.replace(26, std::min<std::size_t>(13, provider.size()), provider.substr(0, 13));
  row.replace(39, 12, right(charges, 12));
  row.replace(51, 12, right(paid, 12));
  row.replace(63, 12, right(open, 12));
  row.replace(75, 5, right(age, 5));
  return row;
}

const std::string heading =
    " FILE DATE     PATIENT    PROVIDER          CHARGES        PAID        OPEN  AGE";

class ReportOpenItemsTest : public ReportFlowTest {
 protected:
  void expect_rows(const std::vector<std::string>& rows) {
    for (std::size_t i = 0; i < 20; ++i) {
      const std::string want = i < rows.size() ? rows[i] : std::string(80, ' ');
      EXPECT_EQ(row(3 + static_cast<int>(i)), want) << "row " << 3 + i << dump();
    }
  }
};

TEST_F(ReportOpenItemsTest, OldestFirstThenTheFilesWithNoDate) {
  write_store(mixed_store());
  const ReportRun run = run_keys("o");
  ASSERT_TRUE(waiting_in(run, StepKind::show_open_items)) << dump();
  EXPECT_EQ(text(1, 1, 40), " REPORTS - OPEN ITEMS, OLDEST FIRST     ");
  EXPECT_EQ(row(2), heading);
  expect_rows({
      item_row(11, "1/5/2025", "M\x81LLER", "DR WHO", "400.00", "200.00", "200.00", "424"),
      item_row(9, "10.1.25", "O'HARA, J", "DR, COMMA", "98,765.43", "0.01", "98,765.42", "155"),
      item_row(1, "01/02/26", "SMITH", "DR JONES", "1,000.00", "250.00", "750.00", "62"),
      item_row(5, "3/3/2030", "FUTURE", "DR WHO", "300.00", "0.00", "300.00", "0"),
      item_row(2, "13/45/93", "smith", " dr  jones", "500.00", "125.50", "374.50", "-"),
      item_row(12, "2/29/23", "M\x9aLLER", "DR JONES", "80.00", "30.00", "50.00", "-"),
  });
  EXPECT_EQ(trimmed_row(23), "PAGE 1 OF 1  N/NEXT PAGE  B/BACK A PAGE   D/OLDEST L/LARGEST F/FILE #");
}

TEST_F(ReportOpenItemsTest, ReordersByOpenBalanceOrByNumber) {
  write_store(mixed_store());
  struct Case {
    const char* keys;
    const char* title;
    std::vector<int> numbers;
  };
  const Case cases[] = {
      {"OL", "OPEN ITEMS, LARGEST FIRST", {9, 1, 2, 5, 11, 12}},
      {"Of", "OPEN ITEMS, BY FILE #", {1, 2, 5, 9, 11, 12}},
      {"OlFd", "OPEN ITEMS, OLDEST FIRST", {11, 9, 1, 5, 2, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const ReportRun run = run_keys(c.keys);
    ASSERT_TRUE(waiting_in(run, StepKind::show_open_items)) << dump();
    EXPECT_EQ(text(1, 12, 25), std::string(c.title) + std::string(25 - std::string(c.title).size(), ' '));
    for (std::size_t i = 0; i < c.numbers.size(); ++i) {
      EXPECT_EQ(std::stoi(text(3 + static_cast<int>(i), 1, 5)), c.numbers[i]) << dump();
    }
  }
}

// Forty-five open files on three pages; N stops at the last one and B at
// the first. Equal dates and equal balances go by number.
TEST_F(ReportOpenItemsTest, TwentyAPageAndTiesByNumber) {
  std::vector<BillingFile> files;
  for (int n = 1; n <= 45; ++n) {
    files.push_back(billing_file(n % 2 == 0 ? "1/1/26" : "", "P" + std::to_string(n), "", "DR", 10));
  }
  write_store(files);
  ReportRun run = run_keys("O");
  ASSERT_TRUE(waiting_in(run, StepKind::show_open_items)) << dump();
  // The even numbers have the one date, so they come first, by number.
  EXPECT_EQ(std::stoi(text(3, 1, 5)), 2);
  EXPECT_EQ(std::stoi(text(22, 1, 5)), 40);
  EXPECT_EQ(text(23, 1, 12), "PAGE 1 OF 3 ");

  run = run_keys("ONNN");
  ASSERT_TRUE(waiting_in(run, StepKind::show_open_items)) << dump();
  EXPECT_EQ(text(23, 1, 12), "PAGE 3 OF 3 ");
  // Then the odd numbers, which have no date: 1 to 35 fill the rest of
  // page 2, 37 to 45 are on page 3.
  EXPECT_EQ(std::stoi(text(3, 1, 5)), 37);
  EXPECT_EQ(std::stoi(text(7, 1, 5)), 45);
  EXPECT_EQ(trimmed_row(8), "");

  run = run_keys("ONNNbBBb");
  ASSERT_TRUE(waiting_in(run, StepKind::show_open_items)) << dump();
  EXPECT_EQ(text(23, 1, 12), "PAGE 1 OF 3 ");

  run = run_keys("ONl");
  ASSERT_TRUE(waiting_in(run, StepKind::show_open_items)) << dump();
  EXPECT_EQ(text(23, 1, 12), "PAGE 1 OF 3 ") << "a new order starts at the first page";
  for (int r = 3; r <= 22; ++r) EXPECT_EQ(std::stoi(text(r, 1, 5)), r - 2) << "equal balances";

  // Paged in one order, then in the new one: its own second page.
  run = run_keys("ONNlN");
  ASSERT_TRUE(waiting_in(run, StepKind::show_open_items)) << dump();
  EXPECT_EQ(text(23, 1, 12), "PAGE 2 OF 3 ");
  for (int r = 3; r <= 22; ++r) EXPECT_EQ(std::stoi(text(r, 1, 5)), r + 18) << dump();
}

TEST_F(ReportOpenItemsTest, NoOpenFileSaysSo) {
  write_store({with_line(billing_file("1/1/26", "PAID", "", "DR", 10), 1, "", "", 10, 0)});
  const ReportRun run = run_keys("O");
  ASSERT_TRUE(waiting_in(run, StepKind::show_open_items)) << dump();
  EXPECT_EQ(trimmed_row(4), "    NO BILLING FILE IS OPEN.");
  EXPECT_EQ(trimmed_row(3), "");
}

}  // namespace
}  // namespace claimpad::testing
