// The search list: pages of twenty billing files, the number prompt with its
// range message, the more-or-menu prompt, and opening a listed file.

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "claimpad/steps.h"
#include "store/billing_page.h"
#include "store/record_file.h"
#include "support/flow_fixture.h"
#include "support/pass_through_file_system.h"

namespace claimpad::testing {
namespace {

constexpr unsigned char normal = 0x1F;
constexpr unsigned char bar = 0x4F;
constexpr char rule = static_cast<char>(205);

std::string patient_of(int n) { return "P" + std::to_string(n); }
std::string reason_of(int n) { return "REASON " + std::to_string(n); }
std::string provider_of(int n) { return "DR " + std::to_string(n); }

class SearchListTest : public FlowTest {
 protected:
  // Billing files 1 to count on drive C, as the six part files hold them.
  void write_store(int count) {
    const std::string zero_amounts = encode_double(0) + encode_double(0);
    const std::string blank_line = std::string(10, ' ') + zero_amounts;
    std::string parts[6];
    for (int n = 1; n <= count; ++n) {
      parts[0] += padded("01/02/93", 9) + padded(patient_of(n), 10) + padded(reason_of(n), 20) +
                  padded(provider_of(n), 20) + encode_double(n) + blank_line;
      parts[1] += blank_line + blank_line + blank_line;
      parts[2] += blank_line + blank_line + blank_line;
      parts[3] += blank_line + blank_line;
      parts[4] += std::string(72, ' ');
      parts[5] += padded("ACC" + std::to_string(n), 15);
    }
    for (int part = 0; part < 6; ++part) {
      write_file("C/PART" + std::to_string(11 * (part + 1)) + ".CLM", parts[part]);
    }
    choose_drive('C');
  }

  RunResult run_keys(const std::string& keys) {
    console.type(keys);
    return run();
  }

  void expect_heading(int rule_length) {
    EXPECT_EQ(row(1), padded("FILE  DATE       PATIENT     REASON                PROVIDER", 80));
    EXPECT_EQ(row(2), padded(std::string(rule_length, rule), 80)) << dump();
  }
  void expect_listed(int r, int n) {
    EXPECT_EQ(text(r, 1, 6), padded("#" + std::to_string(n), 6)) << dump();
    expect_listed_fields(r, n);
  }
  // The four texts of billing file n on row r, from column 7.
  void expect_listed_fields(int r, int n) {
    EXPECT_EQ(text(r, 7, 11), padded("01/02/93", 11));
    EXPECT_EQ(text(r, 18, 12), padded(patient_of(n), 12));
    EXPECT_EQ(text(r, 30, 22), padded(reason_of(n), 22));
    EXPECT_EQ(text(r, 52, 29), padded(provider_of(n), 29));
  }
  void expect_number_prompt() {
    EXPECT_EQ(text(24, 20, 48), "ENTER FILE # OR <RETURN> FOR MENU:              ") << dump();
    EXPECT_TRUE(attribute_run(screen, 24, 20, 48, bar));
    EXPECT_EQ(screen.cursor_row(), 24);
    EXPECT_EQ(screen.cursor_column(), 68);
  }
};

TEST_F(SearchListTest, TwentyFilesFillOnePage) {
  write_store(20);
  RunResult result = run_keys("S");
  ASSERT_TRUE(waiting_in(result, StepKind::show_search_list)) << dump();
  expect_heading(73);
  for (int n = 1; n <= 20; ++n) expect_listed(2 + n, n);
  EXPECT_EQ(row(23), std::string(80, ' '));
  EXPECT_TRUE(attribute_run(screen, 3, 1, 80, normal));
  expect_number_prompt();

  // Enter, then any key: this page is the last one.
  result = run_keys("S\rx");
  ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
}

TEST_F(SearchListTest, FortyFiveFilesTakeThreePages) {
  write_store(45);
  RunResult result = run_keys("S");
  ASSERT_TRUE(waiting_in(result, StepKind::show_search_list)) << dump();
  expect_listed(22, 20);

  result = run_keys("S\rl");
  ASSERT_TRUE(waiting_in(result, StepKind::show_search_list)) << dump();
  expect_heading(71);
  for (int n = 21; n <= 40; ++n) expect_listed(n - 18, n);
  expect_number_prompt();

  result = run_keys("S\rL\rl");
  ASSERT_TRUE(waiting_in(result, StepKind::show_search_list)) << dump();
  expect_heading(71);
  for (int n = 41; n <= 45; ++n) expect_listed(n - 38, n);
  EXPECT_EQ(row(8), std::string(80, ' '));

  result = run_keys("S\rl\rl\r7");
  ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
}

TEST_F(SearchListTest, OnlyNumbersOfThePageShownAreTaken) {
  write_store(45);
  for (const char* typed : {"20", "41", "20.9", "40.1"}) {
    SCOPED_TRACE(typed);
    RunResult result = run_keys("S\rl" + std::string(typed) + "\r");
    ASSERT_TRUE(waiting_in(result, StepKind::show_search_list)) << dump();
    EXPECT_EQ(text(24, 1, 19), "NUMBER OUT OF RANGE") << dump();
  }
  RunResult result = run_keys("S\rl21\r");
  ASSERT_TRUE(waiting_in(result, StepKind::show_action_bar)) << dump();
  EXPECT_EQ(program->shown_file_number, 21);
  EXPECT_EQ(text(3, 11, 10), padded(patient_of(21), 10));
}

TEST_F(SearchListTest, AnEmptyStoreListsNumberOneWithBlankFields) {
  choose_drive('C');
  RunResult result = run_keys("S");
  ASSERT_TRUE(waiting_in(result, StepKind::show_search_list)) << dump();
  EXPECT_EQ(row(3), padded("#1", 80)) << dump();
  EXPECT_EQ(row(4), std::string(80, ' '));

  result = run_keys("S1\r");
  ASSERT_TRUE(waiting_in(result, StepKind::show_search_list)) << dump();
  EXPECT_EQ(text(24, 1, 19), "NUMBER OUT OF RANGE") << dump();

  result = run_keys("S\rl");
  ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
}

class OutOfRangeTest : public SearchListTest,
                       public ::testing::WithParamInterface<const char*> {};

TEST_P(OutOfRangeTest, ShowsTheMessageAndScrollsTheScreen) {
  write_store(20);
  RunResult result = run_keys("S" + std::string(GetParam()) + "\r");
  ASSERT_TRUE(waiting_in(result, StepKind::show_search_list)) << dump();
  EXPECT_FALSE(result.floating_point_failure);
  // The message was printed on row 25 and scrolled up under the prompt.
  EXPECT_EQ(text(24, 1, 19), "NUMBER OUT OF RANGE") << dump();
  EXPECT_TRUE(attribute_run(screen, 24, 1, 19, bar));
  expect_number_prompt();
  EXPECT_EQ(row(1), padded(std::string(73, rule), 80)) << "the heading scrolled away";
  expect_listed(2, 1);
  expect_listed(21, 20);
  EXPECT_EQ(row(25), std::string(80, ' '));
  EXPECT_TRUE(attribute_run(screen, 25, 1, 80, bar));
}

INSTANTIATE_TEST_SUITE_P(Numbers, OutOfRangeTest,
                         ::testing::Values("21", "-1", "0.5", "20.5", "1E39", "-1E39"));

TEST_F(SearchListTest, EveryFurtherRefusalScrollsOnceMore) {
  write_store(20);
  RunResult result = run_keys("S25\r99\r");
  ASSERT_TRUE(waiting_in(result, StepKind::show_search_list)) << dump();
  expect_listed(1, 1);
  EXPECT_EQ(text(23, 1, 19), "NUMBER OUT OF RANGE") << dump();
  EXPECT_EQ(text(23, 20, 34), "ENTER FILE # OR <RETURN> FOR MENU:");
  EXPECT_EQ(text(23, 68, 2), "99");
  EXPECT_EQ(text(22, 68, 2), "25");
  EXPECT_EQ(text(24, 1, 19), "NUMBER OUT OF RANGE");
  expect_number_prompt();

  // A number of the page is still taken after the refusals.
  result = run_keys("S25\r99\r3\r");
  ASSERT_TRUE(waiting_in(result, StepKind::show_action_bar)) << dump();
  EXPECT_EQ(text(3, 11, 10), padded(patient_of(3), 10));
}

TEST_F(SearchListTest, TheMoreOrMenuPromptWaitsForLOrM) {
  write_store(45);
  RunResult result = run_keys("S\r");
  ASSERT_TRUE(waiting_in(result, StepKind::show_search_list)) << dump();
  EXPECT_EQ(text(24, 20, 33), "L/LIST MORE FILES OR M/MAIN MENU ") << dump();
  EXPECT_TRUE(attribute_run(screen, 24, 20, 33, bar));
  EXPECT_EQ(screen.cursor_row(), 25) << "the prompt ends with a line end";
  EXPECT_EQ(screen.cursor_column(), 1);

  result = run_keys("S\rx\r");
  ASSERT_TRUE(waiting_in(result, StepKind::show_search_list)) << dump();
  EXPECT_EQ(text(24, 20, 33), "L/LIST MORE FILES OR M/MAIN MENU ");
  expect_listed(3, 1);

  for (const char* keys : {"S\rm", "S\rxM"}) {
    SCOPED_TRACE(keys);
    result = run_keys(keys);
    ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
  }
}

TEST_F(SearchListTest, AListedFileOpensInTheViewAsTyped) {
  write_store(20);
  RunResult result = run_keys("S2.5\r");
  ASSERT_TRUE(waiting_in(result, StepKind::show_action_bar)) << dump();
  EXPECT_EQ(program->shown_file_number, 2.5f);
  EXPECT_EQ(text(3, 11, 10), padded(patient_of(2), 10));
  EXPECT_EQ(text(3, 68, 11), "$      2.00");
  EXPECT_EQ(row(20), std::string(80, ' ')) << "the list was cleared away";
  EXPECT_EQ(run_step(*program, {StepKind::show_billing_file}), (Step{StepKind::show_action_bar}));
  EXPECT_EQ(text(24, 65, 10), "FILE # 2.5");
}

TEST_F(SearchListTest, AFiveDigitNumberPushesItsFieldsOntoTheNextRow) {
  write_store(10003);
  std::string keys = "S";
  for (int page = 1; page <= 500; ++page) keys += "\rl";
  RunResult result = run_keys(keys);
  ASSERT_TRUE(waiting_in(result, StepKind::show_search_list)) << dump();
  expect_heading(71);
  // "#10001" fills columns 1 to 6; the tab to column 7 then starts a new row.
  for (int n = 10001; n <= 10003; ++n) {
    const int r = 3 + 2 * (n - 10001);
    EXPECT_EQ(row(r), padded("#" + std::to_string(n), 80)) << dump();
    EXPECT_EQ(text(r + 1, 1, 6), std::string(6, ' '));
    expect_listed_fields(r + 1, n);
  }
  EXPECT_EQ(row(9), std::string(80, ' '));

  result = run_keys(keys + "10003\r");
  ASSERT_TRUE(waiting_in(result, StepKind::show_action_bar)) << dump();
  EXPECT_EQ(text(3, 11, 10), padded(patient_of(10003), 10));
}

TEST_F(SearchListTest, ADeletedFileIsListedWithBlankFields) {
  write_store(3);
  RunResult result = run_keys("V2\rdyS");
  ASSERT_TRUE(waiting_in(result, StepKind::show_search_list)) << dump();
  expect_listed(3, 1);
  EXPECT_EQ(row(4), padded("#2", 80)) << dump();
  expect_listed(5, 3);
}

// Counts the reads of the files, to see how a page is read.
class CountingFileSystem : public PassThroughFileSystem {
 public:
  FileResult<std::size_t> read_at(int handle, void* buffer, std::size_t count,
                                  std::uint64_t offset) override {
    ++reads;
    return PassThroughFileSystem::read_at(handle, buffer, count, offset);
  }
  int reads = 0;
};

// A page reads each of the parts it needs once (4 reads), whatever the
// number of files it lists; loaded one billing file at a time it takes six
// reads per file (120 for a full page).
TEST_F(SearchListTest, APageReadsEachPartItNeedsOnce) {
  write_store(45);
  CountingFileSystem counting;
  program = std::make_unique<Program>(screen, counting, drives);
  // The program goes before the file system it uses, however the test ends.
  struct ProgramGoesFirst {
    std::unique_ptr<Program>& program;
    ~ProgramGoesFirst() { program.reset(); }
  } goes_first{program};
  RunResult result = run_keys("");
  ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
  const int at_the_menu = counting.reads;
  const struct {
    const char* keys;
    int pages;
  } cases[] = {{"S", 1}, {"S\rl", 2}, {"S\rl\rl", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    counting.reads = 0;
    result = run_keys(c.keys);
    ASSERT_TRUE(waiting_in(result, StepKind::show_search_list)) << dump();
    EXPECT_EQ(counting.reads - at_the_menu, c.pages * BillingPage::parts_read);
  }
  expect_listed(7, 45);
  // The same page loaded a billing file at a time, as the list once did.
  counting.reads = 0;
  for (int n = 1; n <= 20; ++n) program->store.load_billing_file(program->working, n);
  EXPECT_EQ(counting.reads, 20 * part_count);
}

// A billing file with a damaged amount in any part that holds amounts is
// listed with the mark after its provider; the others are not, and the
// damaged one still opens in the view.
TEST_F(SearchListTest, ABillWithADamagedAmountIsMarkedOnItsRow) {
  write_store(6);
  const struct {
    int part;         // 0 to 3
    int offset;       // in the record
    double value;
  } damage[] = {
      {0, 59, std::nan("")},   // file 1: total charges
      {1, 10, 1e300},          // file 2: line 2 insurance
      {2, 70, -1e39},          // file 3: line 7 own payment
      {3, 44, -std::numeric_limits<double>::infinity()},  // file 4: line 9 own payment
  };
  for (int i = 0; i < 4; ++i) {
    const std::string name = "C/PART" + std::to_string(11 * (damage[i].part + 1)) + ".CLM";
    std::string bytes = file_bytes(name);
    const std::size_t length = static_cast<std::size_t>(part_files[damage[i].part].record_length);
    bytes.replace(static_cast<std::size_t>(i) * length + static_cast<std::size_t>(damage[i].offset),
                  8, encode_double(damage[i].value));
    write_file(name, bytes);
  }
  // File 5 holds the largest amount a bill may hold, which is sound.
  std::string first = file_bytes("C/PART11.CLM");
  first.replace(4 * 93 + 59, 8, encode_double(-999999.99));
  write_file("C/PART11.CLM", first);

  RunResult result = run_keys("S");
  ASSERT_TRUE(waiting_in(result, StepKind::show_search_list)) << dump();
  EXPECT_FALSE(result.floating_point_failure);
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE(n);
    const int r = 2 + n;
    EXPECT_EQ(text(r, 1, 6), padded("#" + std::to_string(n), 6)) << dump();
    EXPECT_EQ(text(r, 52, 20), padded(provider_of(n), 20));
    if (n <= 4) {
      EXPECT_EQ(text(r, 72, 9), " DAMAGED ");
      EXPECT_TRUE(attribute_run(screen, r, 72, 1, normal));
      EXPECT_TRUE(attribute_run(screen, r, 73, 7, bar));
      EXPECT_TRUE(attribute_run(screen, r, 80, 1, normal));
    } else {
      EXPECT_EQ(text(r, 72, 9), std::string(9, ' '));
      EXPECT_TRUE(attribute_run(screen, r, 1, 80, normal));
    }
  }
  expect_number_prompt();

  result = run_keys("S3\r");
  ASSERT_TRUE(waiting_in(result, StepKind::show_action_bar)) << dump();
  EXPECT_EQ(text(3, 11, 10), padded(patient_of(3), 10));
}

// The list marks the bills that the check and the report program call
// damaged, and no others: an amount that fits single precision but no save
// writes is damaged as well; the very ends of the range are not.
TEST_F(SearchListTest, TheMarkFollowsTheOneDefinitionOfADamagedAmount) {
  const struct {
    double value;
    bool damaged;
  } cases[] = {{1e15, true},       {-1e38, true},        {999999.995, true},
               {HUGE_VAL, true},   {999999.99, false},   {-999999.994, false},
               {0.01, false}};
  write_store(static_cast<int>(std::size(cases)));
  std::string third = file_bytes("C/PART33.CLM");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    third.replace(i * 78 + 10, 8, encode_double(cases[i].value));  // line 5 insurance
  }
  write_file("C/PART33.CLM", third);
  RunResult result = run_keys("S");
  ASSERT_TRUE(waiting_in(result, StepKind::show_search_list)) << dump();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].value);
    EXPECT_EQ(text(3 + static_cast<int>(i), 73, 7), cases[i].damaged ? "DAMAGED" : "       ");
    BillingFile file;
    program->store.load_billing_file(file, static_cast<double>(i + 1));
    EXPECT_EQ(file.damaged.holds(DamagedAmounts::insurance_slot(5)), cases[i].damaged);
  }
}

}  // namespace
}  // namespace claimpad::testing
