// By provider and by patient: names alike without case and blanks are one
// row, shown as first met, with the count of files, charges, paid and the
// open balance of their open files; largest open balance first, ties by
// name; twenty rows a page.

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "support/report_flow_fixture.h"

namespace claimpad::testing {
namespace {

using report::StepKind;

// One row: the name from column 1, the count ending at column 26, the three
// amounts ending at columns 44, 62 and 80.
std::string group_row(const std::string& name, const std::string& files, const std::string& charges,
                      const std::string& paid, const std::string& open) {
  std::string row(80, ' ');
  const auto end_at = [&row](int column, const std::string& text) {
    row.replace(static_cast<std::size_t>(column) - text.size(), text.size(), text);
  };
  row.replace(0, name.size(), name);
  end_at(26, files);
  end_at(44, charges);
  end_at(62, paid);
  end_at(80, open);
  return row;
}

std::string group_row(const std::string& name, int files, const std::string& charges,
                      const std::string& paid, const std::string& open) {
  return group_row(name, std::to_string(files), charges, paid, open);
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
  EXPECT_EQ(row(2), group_row("PROVIDER", "FILES", "CHARGES", "PAID", "OPEN BALANCE"));
  expect_rows({
      group_row("DR, COMMA", 1, "98,765.43", "0.01", "98,765.42"),
      group_row("DR JONES", 4, "1,830.25", "655.75", "1,174.50"),
      group_row("DR WHO", 3, "800.00", "350.00", "500.00"),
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
      group_row("DOE", 1, "100.00", "150.00", "0.00"),
  });
  EXPECT_EQ(screen.cell(6, 2).character, 0x81) << "the byte as stored, shown as code page 437";
}

// Twenty-five providers, equal balances: by name, on two pages; a blank
// name is a group of its own.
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
  EXPECT_EQ(trimmed_row(9), "");
}

// Six hundred names, each in three spellings spread over the store, so the
// table of names grows many times: half of them differ only in their first
// bytes, half only in their last. Each is one row of three files, shown as
// first met, and they stand by open balance over thirty pages.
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
  EXPECT_EQ(trimmed_row(23), "PAGE 1 OF 30  N/NEXT PAGE  B/BACK A PAGE");
  EXPECT_EQ(row(3), group_row("DR  PROVIDER NR 299", 3, "1,800.00", "0.00", "1,800.00")) << dump();
  EXPECT_EQ(row(4), group_row("299 provider", 3, "1,797.00", "0.00", "1,797.00"));
  EXPECT_EQ(row(5), group_row("DR PROVIDER NR 298", 3, "1,794.00", "0.00", "1,794.00"));
  run = run_keys("P" + std::string(29, 'N'));
  ASSERT_TRUE(waiting_in(run, StepKind::show_by_provider)) << dump();
  EXPECT_EQ(trimmed_row(23), "PAGE 30 OF 30  N/NEXT PAGE  B/BACK A PAGE");
  EXPECT_EQ(row(3), group_row("dr provider nr 009", 3, "60.00", "0.00", "60.00")) << dump();
  EXPECT_EQ(row(21), group_row("dr provider nr 000", 3, "6.00", "0.00", "6.00"));
  EXPECT_EQ(row(22), group_row("000 PROVIDER", 3, "3.00", "0.00", "3.00"));
  run = run_keys("P" + std::string(29, 'N') + "B");
  ASSERT_TRUE(waiting_in(run, StepKind::show_by_provider)) << dump();
  EXPECT_EQ(row(3), group_row("DR PROVIDER NR 019", 3, "120.00", "0.00", "120.00")) << dump();
}

}  // namespace
}  // namespace claimpad::testing
