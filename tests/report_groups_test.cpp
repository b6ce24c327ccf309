// By provider and by patient: names alike without case and blanks are one
// row, shown as first met, with the count of files, charges, paid, the
// open balance of their open files and the net of all of them; largest
// open balance first, ties by name; twenty rows a page; a total row that
// adds up to the summary's figures ends the last page.

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/report_flow_fixture.h"

namespace claimpad::testing {
namespace {

using report::StepKind;

// One row: the name from column 1, the count ending at column 24, the four
// amounts ending at columns 38, 52, 66 and 80.
std::string group_row(const std::string& name, const std::string& files, const std::string& charges,
                      const std::string& paid, const std::string& open, const std::string& net) {
  std::string row(80, ' ');
  const auto end_at = [&row](int column, const std::string& text) {
    row.replace(static_cast<std::size_t>(column) - text.size(), text.size(), text);
  };
  row.replace(0, name.size(), name);
  end_at(24, files);
  end_at(38, charges);
  end_at(52, paid);
  end_at(66, open);
  end_at(80, net);
  return row;
}

std::string group_row(const std::string& name, int files, const std::string& charges,
                      const std::string& paid, const std::string& open, const std::string& net) {
  return group_row(name, std::to_string(files), charges, paid, open, net);
}

// A name whose files are all open: its net is its open balance.
std::string group_row(const std::string& name, int files, const std::string& charges,
                      const std::string& paid, const std::string& open) {
  return group_row(name, files, charges, paid, open, open);
}

class ReportGroupsTest : public ReportFlowTest {
 protected:
  void expect_rows(const std::vector<std::string>& rows) {
    for (std::size_t i = 0; i < 20; ++i) {
      const std::string want = i < rows.size() ? rows[i] : std::string(80, ' ');
      EXPECT_EQ(row(3 + static_cast<int>(i)), want) << "row " << 3 + i << dump();
    }
  }
};

TEST_F(ReportGroupsTest, ByProviderOneRowPerNameAlike) {
  write_store(mixed_store());
  const ReportRun run = run_keys("P");
  ASSERT_TRUE(waiting_in(run, StepKind::show_by_provider)) << dump();
  EXPECT_EQ(text(1, 1, 30), " REPORTS - BY PROVIDER        ");
  EXPECT_EQ(row(2), group_row("PROVIDER", "FILES", "CHARGES", "PAID", "OPEN BALANCE", "NET"));
  expect_rows({
      group_row("DR, COMMA", 1, "98,765.43", "0.01", "98,765.42"),
      group_row("DR JONES", 4, "1,830.25", "655.75", "1,174.50"),
      group_row("DR WHO", 3, "800.00", "350.00", "500.00", "450.00"),
      group_row("TOTAL", 8, "101,395.68", "1,005.76", "100,439.92", "100,389.92"),
  });
  EXPECT_EQ(trimmed_row(23), "PAGE 1 OF 1  N/NEXT PAGE  B/BACK A PAGE");
}

TEST_F(ReportGroupsTest, ByPatientWithCodePage437NamesAsStored) {
  write_store(mixed_store());
  const ReportRun run = run_keys("a");
  ASSERT_TRUE(waiting_in(run, StepKind::show_by_patient)) << dump();
  EXPECT_EQ(text(2, 1, 8), "PATIENT ");
  expect_rows({
      group_row("O'HARA, J", 1, "98,765.43", "0.01", "98,765.42"),
      group_row("SMITH", 3, "1,750.25", "625.75", "1,124.50"),
      group_row("FUTURE", 1, "300.00", "0.00", "300.00"),
      group_row("M\x81LLER", 2, "480.00", "230.00", "250.00"),
      group_row("DOE", 1, "100.00", "150.00", "0.00", "-50.00"),
      group_row("TOTAL", 8, "101,395.68", "1,005.76", "100,439.92", "100,389.92"),
  });
  EXPECT_EQ(screen.cell(6, 2).character, 0x81) << "the byte as stored, shown as code page 437";
}

// Twenty-five providers, equal balances: by name, on two pages; a blank
// name is a group of its own; the total row follows the last name.
TEST_F(ReportGroupsTest, TiesGoByNameAndALongListPages) {
  std::vector<BillingFile> files;
  for (int n = 25; n >= 1; --n) {
    files.push_back(billing_file("1/1/26", "P", "", "DR " + std::string(1, static_cast<char>('A' + n - 1)), 10));
  }
  files.push_back(billing_file("1/1/26", "P", "", "   ", 10));
  write_store(files);
  ReportRun run = run_keys("P");
  ASSERT_TRUE(waiting_in(run, StepKind::show_by_provider)) << dump();
  EXPECT_EQ(text(3, 1, 20), "(NO NAME)           ") << "the empty key sorts first";
  EXPECT_EQ(text(4, 1, 20), "DR A                ");
  EXPECT_EQ(text(22, 1, 20), "DR S                ");
  EXPECT_EQ(text(23, 1, 12), "PAGE 1 OF 2 ");
  run = run_keys("PN");
  ASSERT_TRUE(waiting_in(run, StepKind::show_by_provider)) << dump();
  EXPECT_EQ(text(3, 1, 20), "DR T                ");
  EXPECT_EQ(text(8, 1, 20), "DR Y                ");
  EXPECT_EQ(row(9), group_row("TOTAL", 26, "260.00", "0.00", "260.00"));
  EXPECT_EQ(trimmed_row(10), "");
}

// Six hundred names, each in three spellings spread over the store, so the
// table of names grows many times: half of them differ only in their first
// bytes, half only in their last. Each is one row of three files, shown as
// first met (cut to 18 bytes), and they stand by open balance over thirty
// pages; the total row, on a full last page, takes a page of its own.
TEST_F(ReportGroupsTest, ManyNamesEachOneRowOverManyPages) {
  constexpr int names = 600;
  // Name n: "007 PROVIDER" or "DR PROVIDER NR 007", as typed, in small
  // letters, or with blanks around and inside (all within 20 bytes).
  const auto spelling = [](int n, int way) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", n / 2);
    std::string name =
        n % 2 == 0 ? std::string(digits) + " PROVIDER" : "DR PROVIDER NR " + std::string(digits);
    if (way == 1) {
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (way == 2) name = " " + name.substr(0, 3) + " " + name.substr(3);
    return name;
  };
  std::vector<BillingFile> files;
  for (int pass = 0; pass < 3; ++pass) {
    for (int n = 0; n < names; ++n) {
      // Name n is met first in spelling n % 3, and charges n + 1 a file.
      files.push_back(billing_file("1/1/26", "P", "", spelling(n, (n + pass) % 3), n + 1));
    }
  }
  write_store(files);
  ReportRun run = run_keys("P");
  ASSERT_TRUE(waiting_in(run, StepKind::show_by_provider)) << dump();
  EXPECT_EQ(trimmed_row(23), "PAGE 1 OF 31  N/NEXT PAGE  B/BACK A PAGE");
  EXPECT_EQ(row(3), group_row("DR  PROVIDER NR 29", 3, "1,800.00", "0.00", "1,800.00")) << dump();
  EXPECT_EQ(row(4), group_row("299 provider", 3, "1,797.00", "0.00", "1,797.00"));
  EXPECT_EQ(row(5), group_row("DR PROVIDER NR 298", 3, "1,794.00", "0.00", "1,794.00"));
  run = run_keys("P" + std::string(29, 'N'));
  ASSERT_TRUE(waiting_in(run, StepKind::show_by_provider)) << dump();
  EXPECT_EQ(trimmed_row(23), "PAGE 30 OF 31  N/NEXT PAGE  B/BACK A PAGE");
  EXPECT_EQ(row(3), group_row("dr provider nr 009", 3, "60.00", "0.00", "60.00")) << dump();
  EXPECT_EQ(row(21), group_row("dr provider nr 000", 3, "6.00", "0.00", "6.00"));
  EXPECT_EQ(row(22), group_row("000 PROVIDER", 3, "3.00", "0.00", "3.00"));
  run = run_keys("P" + std::string(30, 'N'));
  ASSERT_TRUE(waiting_in(run, StepKind::show_by_provider)) << dump();
  EXPECT_EQ(row(3), group_row("TOTAL", 1800, "540,900.00", "0.00", "540,900.00")) << dump();
  EXPECT_EQ(trimmed_row(4), "");
  run = run_keys("P" + std::string(29, 'N') + "B");
  ASSERT_TRUE(waiting_in(run, StepKind::show_by_provider)) << dump();
  EXPECT_EQ(row(3), group_row("DR PROVIDER NR 019", 3, "120.00", "0.00", "120.00")) << dump();
}

// Narrow amounts drop their thousands commas only where they do not fit,
// and what fits in neither way shows as overflow marks, never cut.
TEST_F(ReportGroupsTest, LargeAmountsDropTheirCommasWhereTheyMust) {
  std::vector<BillingFile> files(
      5001, with_line(billing_file("1/1/26", "P", "", "DR BIG", 999999.99), 1, "", "", -999999.99,
                       0));
  files.push_back(with_line(billing_file("1/1/26", "P", "", "DR SMALL", 99999.99), 1, "", "",
                            -999999.99, -999999.99));
  write_store(files);
  const ReportRun run = run_keys("P");
  ASSERT_TRUE(waiting_in(run, StepKind::show_by_provider)) << dump();
  expect_rows({
      group_row("DR BIG", 5001, "5000999949.99", "%%%%%%%%%%%%%%", "%%%%%%%%%%%%%%"),
      group_row("DR SMALL", 1, "99,999.99", "-1,999,999.98", "2,099,999.97"),
      group_row("TOTAL", 5002, "5001099949.98", "%%%%%%%%%%%%%%", "%%%%%%%%%%%%%%"),
  });
  // Below ten thousand million, every figure is shown; past a hundred
  // million without its commas.
  write_store(std::vector<BillingFile>(
      101, with_line(billing_file("1/1/26", "P", "", "DR MID", 999999.99), 1, "", "", -999999.99,
                     0)));
  const ReportRun again = run_keys("P");
  ASSERT_TRUE(waiting_in(again, StepKind::show_by_provider)) << dump();
  expect_rows({
      group_row("DR MID", 101, "100999998.99", "-100999998.99", "201999997.98"),
      group_row("TOTAL", 101, "100999998.99", "-100999998.99", "201999997.98"),
  });
}

// The total rows by provider and by patient are the summary's figures,
// whatever the store holds: credits, damaged and deleted files, names
// alike, more names than a page.
TEST_F(ReportGroupsTest, TheTotalRowsAreTheSummarysFigures) {
  std::vector<BillingFile> many;
  for (int n = 0; n < 45; ++n) {
    many.push_back(with_line(billing_file("1/1/25", "P" + std::to_string(n), "",
                                          "DR " + std::to_string(n % 23), 10.01 * n),
                             1, "", "", 3.33 * (n % 7), n % 5 == 0 ? 20.5 : 0));
  }
  const std::vector<std::vector<BillingFile>> stores = {
      mixed_store(),
      many,
      {with_line(billing_file("1/1/25", "A", "", "DR", 10), 1, "", "", 40, 0),
       billing_file("1/1/25", "A", "", "DR", 1e39), deleted_file()},
  };
  const auto cents_of = [](std::string text) {
    std::erase(text, ',');
    std::erase(text, ' ');
    return std::llround(std::stod(text) * 100);
  };
  for (std::size_t s = 0; s < stores.size(); ++s) {
    write_store(stores[s]);
    ASSERT_TRUE(waiting_in(run_keys("S"), StepKind::show_summary));
    const long long files = std::stoll(text(3, 34, 22));
    const long long charges = cents_of(text(5, 34, 22));
    const long long paid = cents_of(text(6, 34, 22)) + cents_of(text(7, 34, 22));
    const long long open = cents_of(text(8, 34, 22));
    const long long net = cents_of(text(10, 34, 22));
    for (const std::string key : {"P", "A"}) {
      // The last page: as many N as there are pages.
      const ReportRun run = run_keys(key + std::string(5, 'N'));
      ASSERT_TRUE(run.waiting_in) << dump();
      int total_row = 0;
      for (int r = 3; r <= 22; ++r) {
        if (text(r, 1, 6) == "TOTAL ") total_row = r;
      }
      ASSERT_NE(total_row, 0) << "store " << s << dump();
      EXPECT_EQ(std::stoll(text(total_row, 19, 6)), files) << s << key;
      EXPECT_EQ(cents_of(text(total_row, 25, 14)), charges) << s << key;
      EXPECT_EQ(cents_of(text(total_row, 39, 14)), paid) << s << key;
      EXPECT_EQ(cents_of(text(total_row, 53, 14)), open) << s << key;
      EXPECT_EQ(cents_of(text(total_row, 67, 14)), net) << s << key;
      EXPECT_EQ(trimmed_row(total_row + 1), "") << "the total ends the last page";
    }
  }
}

TEST_F(ReportGroupsTest, AnEmptyStoreHasNoTotalRow) {
  write_store({deleted_file()});
  const ReportRun run = run_keys("A");
  ASSERT_TRUE(waiting_in(run, StepKind::show_by_patient)) << dump();
  EXPECT_EQ(trimmed_row(4), "    NO BILLING FILES.");
  for (int r = 5; r <= 22; ++r) EXPECT_EQ(trimmed_row(r), "") << r << dump();
  EXPECT_EQ(trimmed_row(23), "PAGE 1 OF 1  N/NEXT PAGE  B/BACK A PAGE");
}

}  // namespace
}  // namespace claimpad::testing
