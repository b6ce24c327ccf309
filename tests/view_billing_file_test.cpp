// View and edit: the number prompt, the display with its running balances,
// the action bar, the delete question and the edit prompt, driven through
// the real start-up and main menu.

#include <cmath>
#include <string>
#include <vector>

#include "claimpad/steps.h"
#include "store/billing_layout.h"
#include "store/billing_store.h"
#include "store/record_file.h"
#include "support/flow_fixture.h"
#include "support/pass_through_file_system.h"

namespace claimpad::testing {
namespace {

constexpr unsigned char normal = 0x1F;
constexpr unsigned char bar = 0x4F;

// The position in this list is the part index used by the whole suite: before[1] is PART22 and
// after[4] is PART55. damage() uses the same index in the program's own table,
// claimpad::part_files, to find a record length, so the two lists must stay in the same order.
const char* const part_files[] = {"C/PART11.CLM", "C/PART22.CLM", "C/PART33.CLM",
                                  "C/PART44.CLM", "C/PART55.CLM", "C/PART66.CLM"};

// Clearing comes first so that the nine payment lines and the fields not set here start out empty.
// Date, reason and provider are the same in every sample, so the tests tell files apart by
// patient, charges and account number.
BillingFile sample_file(const std::string& patient, double total_charges) {
  BillingFile file;
  clear_billing_file(file);
  file.date = "03/05/93";
  file.patient = patient;
  file.reason = "CHECKUP";
  file.provider = "DR JONES";
  file.total_charges = total_charges;
  file.account_number = "ACC-" + patient;
  return file;
}

// Sets all four fields of payment line k, counted from 1 to 9. An empty text or a zero is stored
// as given, which lets a test build a line that holds a date but no payment.
void set_line(BillingFile& file, int k, const std::string& date, const std::string& check,
              double insurance, double own) {
  file.line(k).date = date;
  file.line(k).check_number = check;
  file.line(k).insurance_payment = insurance;
  file.line(k).own_payment = own;
}

// Shared ground for the view and edit tests. A test stores sample files, types keys, lets the
// program run until it waits in some step, and then compares the screen or the raw bytes of the
// part files. A later run is given the step in which the one before it stopped.
class ViewBillingFileTest : public FlowTest {
 protected:
  // Writes the billing files on drive C the way the program appends them.
  void store_billing_files(const std::vector<BillingFile>& files) {
    // The loop variable is a copy, as the caller's list is const. The count is read again for each
    // file because the append before it has changed it: the first file of an empty store goes in
    // at count 0 and is later opened as number 1.
    for (BillingFile file : files) {
      program->store.open("C:");
      const int count = program->store.count_billing_files();
      program->store.append_billing_file(file, count);
    }
    choose_drive('C');
  }

  // A snapshot of all six parts in list order. Two equal snapshots mean equal contents, not that
  // nothing was written: a save of unchanged data gives equal bytes as well. Tests that must tell
  // the two apart also look at the working copy or use BannerWatch.
  std::vector<std::string> store_bytes() const {
    std::vector<std::string> bytes;
    for (const char* name : part_files) bytes.push_back(file_bytes(name));
    return bytes;
  }


  // The cells of one shown payment line.
  void expect_line(int k, const std::string& date, const std::string& check,
                   const std::string& insurance, const std::string& own,
                   const std::string& balance) {
    const int r = 6 + k;
    EXPECT_EQ(text(r, 1, 3), std::to_string(k) + ". ") << dump();
    // Date and check number are padded here to the width of their cells, while the three amounts
    // are compared as passed. Callers must therefore give amounts right-aligned in exactly ten
    // characters, such as "    200.00".
    EXPECT_EQ(text(r, 4, 10), padded(date, 10)) << dump();
    EXPECT_EQ(text(r, 19, 8), padded(check, 8)) << dump();
    EXPECT_EQ(text(r, 31, 10), insurance) << dump();
    EXPECT_EQ(text(r, 43, 10), own) << dump();
    EXPECT_EQ(text(r, 57, 10), balance) << dump();
  }
  // Compares all 80 cells of the row, so an amount or a date left over in any column fails the
  // check, not just a wrong number.
  void expect_number_only(int k) {
    EXPECT_EQ(row(6 + k), padded(std::to_string(k) + ".", 80)) << dump();
  }
};

TEST_F(ViewBillingFileTest, ShowsTheFileEditsALineAndSavesItToDisk) {
  BillingFile file = sample_file("SMITH", 1000);
  set_line(file, 1, "03/10/93", "101", 200, 0);
  store_billing_files({file});
  const std::vector<std::string> before = store_bytes();

  console.type("V1\r");
  // The first run goes through start-up and the main menu: V asks for a file number, and 1 with
  // Enter answers it.
  RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::show_action_bar)) << dump();
  EXPECT_EQ(row(1),
            "DATE      PATIENT     REASON                PROVIDER                TOT CHARGES ");
  EXPECT_EQ(text(3, 1, 9), "03/05/93 ");
  EXPECT_EQ(text(3, 11, 10), "SMITH     ");
  EXPECT_EQ(text(3, 23, 20), padded("CHECKUP", 20));
  EXPECT_EQ(text(3, 45, 20), padded("DR JONES", 20));
  EXPECT_EQ(text(3, 68, 11), "$  1,000.00");
  // The balance starts from the total charges and goes down by both payments of a line: 1,000 less
  // 200 and 0 is 800.
  expect_line(1, "03/10/93", "101", "    200.00", "      0.00", "    800.00");
  for (int k = 2; k <= 9; ++k) expect_number_only(k);
  EXPECT_EQ(row(24), padded("               D/DELETE    E/EDIT    F/FOLLOW-UP    M/MAIN MENU", 80));
  EXPECT_TRUE(attribute_run(screen, 24, 1, 79, bar));

  // Line 2 typed again at the edit prompt; the display comes back with it.
  console.type("e2\r03/20/93\r102\r100\r50\r");
  result = run({StepKind::show_action_bar});
  ASSERT_TRUE(waiting_in(result, StepKind::show_action_bar)) << dump();
  expect_line(2, "03/20/93", "102", "    100.00", "     50.00", "    650.00");
  EXPECT_EQ(file_bytes("C/PART22.CLM"), before[1]) << "nothing is written before leaving";

  console.type("m");
  result = run({StepKind::show_action_bar});
  ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
  const std::string part2 = file_bytes("C/PART22.CLM");
  ASSERT_EQ(part2.size(), 78u);
  EXPECT_EQ(part2.substr(0, 26), "03/20/93  " + encode_double(100) + encode_double(50));
  EXPECT_EQ(part2.substr(26), before[1].substr(26));
  const std::string part5 = file_bytes("C/PART55.CLM");
  EXPECT_EQ(part5.substr(8, 8), "102     ");
  EXPECT_EQ(part5.substr(0, 8), "101     ");
  EXPECT_EQ(file_bytes("C/PART11.CLM"), before[0]);
  EXPECT_EQ(program->working.patient, std::string(10, ' ')) << "the working copy is cleared";
}

TEST_F(ViewBillingFileTest, LeavingUnchangedWritesTheSameBytesBack) {
  BillingFile file = sample_file("SMITH", 123.45);
  set_line(file, 1, "03/10/93", "101", 20, 3.5);
  // The file opened below is the second one, so its records lie behind those of SMITH in every
  // part. A save at the wrong place would overwrite the first file and change the snapshot.
  store_billing_files({file, sample_file("JONES", 50)});
  const std::vector<std::string> before = store_bytes();

  console.type("V2\r");
  console.press(27);  // Esc at the action bar saves and leaves like "m"
  RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
  EXPECT_EQ(store_bytes(), before);
  // Equal bytes alone would also fit a path that skipped the save. The blank working copy shows
  // that the way out through the save was taken.
  EXPECT_EQ(program->working.patient, std::string(10, ' ')) << "the save path cleared the copy";
}

TEST_F(ViewBillingFileTest, OtherKeysAtTheActionBarDrawItAgain) {
  store_billing_files({sample_file("SMITH", 10)});
  // The keys x, Enter and 7 are no choices of the action bar. The run must end in the same step,
  // with the bar still on row 24.
  console.type("V1\rx\r7");
  RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::show_action_bar)) << dump();
  EXPECT_EQ(text(24, 16, 8), "D/DELETE");
}

// The file system of the program, which notes row 24 of the screen at the
// first write of each save: the banner that stands while the store is
// written.
class BannerWatch final : public PassThroughFileSystem {
 public:
  explicit BannerWatch(const TextScreen& screen) : screen_(screen) {}
  // Filled together with the vector below it, so the same index in both belongs to the same save.
  // An empty vector after a run means that nothing was written through this file system.
  std::vector<std::string> rows_at_first_write;  // one per save
  std::vector<bool> in_bar_colour;

  FileResult<int> open_exclusive(const std::string& path) override {
    // An exclusive open marks the start of a save, so the next write counts as a first write
    // again. Without this reset a second save in the same run would go unnoticed, and the check
    // for exactly one save would prove nothing.
    writing_ = false;
    return PassThroughFileSystem::open_exclusive(path);
  }
  FileResult<std::size_t> write_at(int handle, const void* buffer, std::size_t count,
                                   std::uint64_t offset) override {
    // The row is noted before the write is passed on, so it shows what the user sees when the
    // store begins to change. Later writes of the same save are passed through without a note.
    if (!writing_) {
      writing_ = true;
      rows_at_first_write.push_back(row_text(screen_, 24));
      in_bar_colour.push_back(attribute_run(screen_, 24, 1, 79, bar));
    }
    return PassThroughFileSystem::write_at(handle, buffer, count, offset);
  }

 private:
  // A reference, not a copy: the row must be read as it stands at the time of the write. The
  // screen therefore has to outlive the watch.
  const TextScreen& screen_;
  bool writing_ = false;
};

// What the keys that leave the action bar do: M saves under the SAVING
// banner, D and then Y deletes under the DELETING banner, and D then N or
// Esc goes back to the menu without writing anything.
TEST_F(ViewBillingFileTest, LeavingTheActionBarSavesDeletesOrWritesNothing) {
  const std::string saving = padded("                     SAVING ..........", 80);
  const std::string deleting = padded("                     DELETING ..........", 80);
  struct Case {
    std::string keys;  // at the action bar, after line 1 was typed again
    const char* banner;  // nullptr: nothing is written
    bool deleted;
  };
  const std::string esc(1, static_cast<char>(key_esc));
  const Case cases[] = {
      {"m", saving.c_str(), false},    {"M", saving.c_str(), false},
      {esc, saving.c_str(), false},    {"dy", deleting.c_str(), true},
      {"DY", deleting.c_str(), true},  {"dn", nullptr, false},
      {"DN", nullptr, false},          {"d" + esc, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // The sample files are written by a program on the plain file system, so their writes do not
    // reach the watch. Assigning the new program also destroys the one before it, which happens
    // before the folder is removed.
    program = std::make_unique<Program>(screen, posix_file_system(), drives);
    std::filesystem::remove_all(folder / "C");
    BillingFile file = sample_file("SMITH", 1000);
    set_line(file, 1, "03/10/93", "101", 200, 0);
    store_billing_files({sample_file("JONES", 500), file});
    const std::vector<std::string> before = store_bytes();
    BannerWatch watch(screen);
    // From here on the same store is used through the watch, which therefore sees the writes of
    // this run alone.
    program = std::make_unique<Program>(screen, watch, drives);

    console.type("V2\re1\r04/01/93\r999\r1\r2\r" + c.keys);
    const RunResult result = run();
    // EXPECT is used here rather than ASSERT because an early return would destroy the watch while
    // the program still refers to it. The reset at the end of the loop body has to be reached.
    EXPECT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
    const std::vector<std::string> after = store_bytes();
    if (c.banner == nullptr) {
      EXPECT_TRUE(watch.rows_at_first_write.empty());
      EXPECT_EQ(after, before);
    } else if (watch.rows_at_first_write.size() != 1) {
      ADD_FAILURE() << watch.rows_at_first_write.size() << " saves";
    } else {
      EXPECT_EQ(watch.rows_at_first_write[0], c.banner);
      EXPECT_TRUE(watch.in_bar_colour[0]);
      // A PART11 record is 93 bytes, so file 1 is bytes 0 to 92 and file 2 starts at 93.
      EXPECT_EQ(after[0].substr(0, 93), before[0].substr(0, 93)) << "file 1 untouched";
      EXPECT_EQ(after[4].substr(72, 8), c.deleted ? "        " : "999     ");
      EXPECT_EQ(after[0].substr(93 + 9, 10), c.deleted ? "          " : "SMITH     ");
      EXPECT_EQ(program->working.patient, std::string(10, ' ')) << "the copy is cleared";
    }
    program.reset();  // before the watch it uses goes
  }
  // The loop leaves the fixture without a program, so one on the plain file system is put back
  // before the test ends.
  program = std::make_unique<Program>(screen, posix_file_system(), drives);
}

// The answers that leave without writing, after a change that a write would
// have stored.
class DeleteAnsweredNoTest : public ViewBillingFileTest,
                             public ::testing::WithParamInterface<unsigned char> {};

TEST_P(DeleteAnsweredNoTest, GoesToTheMenuAndWritesNothing) {
  BillingFile file = sample_file("SMITH", 1000);
  set_line(file, 1, "03/10/93", "101", 200, 0);
  store_billing_files({file, sample_file("JONES", 500)});
  const std::vector<std::string> before = store_bytes();

  console.type("V1\re1\r04/01/93\r999\r1\r2\rd");
  RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::confirm_delete)) << dump();
  EXPECT_EQ(row(24), padded("            ARE YOU SURE YOU WANT TO DELETE  Y/N", 80));
  EXPECT_TRUE(attribute_run(screen, 24, 1, 61, bar));
  // The question is painted over 61 cells and the action bar over 79, so the 18 cells from column
  // 62 must have been given back the normal colour.
  EXPECT_TRUE(attribute_run(screen, 24, 62, 18, normal)) << "nothing of the action bar stays";

  console.press(GetParam());
  result = run({StepKind::confirm_delete});
  ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
  EXPECT_EQ(store_bytes(), before);
}

INSTANTIATE_TEST_SUITE_P(Answers, DeleteAnsweredNoTest,
                         ::testing::Values('n', 'N', static_cast<unsigned char>(27)));

TEST_F(ViewBillingFileTest, OnlyYesDeletesAndOtherKeysKeepTheQuestion) {
  std::vector<BillingFile> files = {sample_file("ONE", 1), sample_file("TWO", 2),
                                    sample_file("THREE", 3)};
  set_line(files[1], 1, "03/10/93", "101", 1, 0);
  set_line(files[1], 5, "03/11/93", "105", 0, 1);
  store_billing_files(files);
  const std::vector<std::string> before = store_bytes();

  console.type("V2\rd");
  // E is a choice at the action bar but not here, so this also shows that the question does not
  // pass its keys on to the bar.
  console.type("x\r 7E");  // none of these answers the question
  console.press(0);
  RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::confirm_delete)) << dump();
  EXPECT_EQ(text(24, 13, 37), "ARE YOU SURE YOU WANT TO DELETE  Y/N ");
  EXPECT_EQ(store_bytes(), before);

  console.type("y");
  result = run({StepKind::confirm_delete});
  ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
  // Deleting blanks the record where it stands and does not move the later ones up. File 3
  // therefore stays file 3.
  EXPECT_EQ(text(24, 55, 19), "NUMBER OF FILES:  3") << "the count does not shrink";

  const std::vector<std::string> after = store_bytes();
  const std::string blank_part1 = std::string(59, ' ') + std::string(8, '\0') +
                                  std::string(10, ' ') + std::string(16, '\0');
  const std::string blank_group = std::string(10, ' ') + std::string(16, '\0');
  const int lengths[] = {93, 78, 78, 52, 72, 15};
  const std::string blank_records[] = {blank_part1,
                                       blank_group + blank_group + blank_group,
                                       blank_group + blank_group + blank_group,
                                       blank_group + blank_group,
                                       std::string(72, ' '),
                                       std::string(15, ' ')};
  for (int part = 0; part < 6; ++part) {
    const std::size_t length = lengths[part];
    // The size is asserted first because substr throws when its start lies past the end. With
    // three records in each part, file 2 is the middle one: in PART22 that is bytes 78 to 155,
    // with files 1 and 3 on either side unchanged.
    ASSERT_EQ(after[part].size(), 3 * length) << part_files[part];
    EXPECT_EQ(after[part].substr(0, length), before[part].substr(0, length)) << part_files[part];
    EXPECT_EQ(after[part].substr(length, length), blank_records[part]) << part_files[part];
    EXPECT_EQ(after[part].substr(2 * length), before[part].substr(2 * length))
        << part_files[part];
  }
}

TEST_F(ViewBillingFileTest, ShowsEveryLineUpToTheLastOneWithContent) {
  BillingFile file = sample_file("SMITH", 1000);
  set_line(file, 1, "03/10/93", "101", 100, 0);
  set_line(file, 2, "03/11/93", "", 0, 0);        // a date but no payment
  set_line(file, 3, "03/12/93", "103", 50, -50);  // payments that cancel out
  set_line(file, 4, " ", "", 0, 0);               // one blank: holds nothing
  set_line(file, 5, "03/14/93", "105", 0, 50);
  store_billing_files({file});

  console.type("V1\r");
  RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::show_action_bar)) << dump();
  expect_line(1, "03/10/93", "101", "    100.00", "      0.00", "    900.00");
  expect_line(2, "03/11/93", "", "      0.00", "      0.00", "    900.00");
  expect_line(3, "03/12/93", "103", "     50.00", "    -50.00", "    900.00");
  expect_line(4, "", "", "      0.00", "      0.00", "    900.00");
  expect_line(5, "03/14/93", "105", "      0.00", "     50.00", "    850.00");
  for (int k = 6; k <= 9; ++k) expect_number_only(k);
}

// Each field alone makes a line hold something; lines after the last such
// line show only their numbers, and line 1 is shown even when empty.
TEST_F(ViewBillingFileTest, AnyFieldWithContentMakesALineShown) {
  struct Case {
    const char* name;
    int k;  // the line given content; the lines before it stay empty
    const char* date;
    const char* check;
    double insurance, own;
    const char* shown_insurance;
    const char* shown_own;
    const char* balance;
  };
  // Each row after the first fills a single field. The negative own payment shows that content
  // means not zero rather than above zero, and that it raises the balance: 1,000 less -25 is
  // 1,025.
  const Case cases[] = {
      {"no line", 1, "", "", 0, 0, "      0.00", "      0.00", "  1,000.00"},
      {"a date", 3, "05/01/93", "", 0, 0, "      0.00", "      0.00", "  1,000.00"},
      {"a check number", 6, "", "606", 0, 0, "      0.00", "      0.00", "  1,000.00"},
      {"an insurance payment", 7, "", "", 25, 0, "     25.00", "      0.00", "    975.00"},
      {"an own payment", 8, "", "", 0, -25, "      0.00", "    -25.00", "  1,025.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BillingFile file = sample_file("SMITH", 1000);
    set_line(file, c.k, c.date, c.check, c.insurance, c.own);
    // The store lets go of its part files before the folder is removed. On a POSIX system a file
    // still open lives on after its name is gone, so the next case could otherwise work on the old
    // records.
    program->store.close_all();
    std::filesystem::remove_all(folder / "C");
    store_billing_files({file});

    console.type("V1\r");
    RunResult result = run();
    ASSERT_TRUE(waiting_in(result, StepKind::show_action_bar)) << dump();
    // The empty lines before the filled one are shown as well, and they leave the balance at the
    // full charges.
    for (int k = 1; k < c.k; ++k) expect_line(k, "", "", "      0.00", "      0.00", "  1,000.00");
    expect_line(c.k, c.date, c.check, c.shown_insurance, c.shown_own, c.balance);
    for (int k = c.k + 1; k <= 9; ++k) expect_number_only(k);
    program->store.close_all();
  }
}

// Part files cut short no longer load lines 5 to 9 as nothing: the store
// is refused at its open (21), its parts left as they are, so a save
// cannot write a torn billing file back for good.
TEST_F(ViewBillingFileTest, PartFilesCutShortRefuseTheStoreUntouched) {
  BillingFile file = sample_file("SMITH", 1000);
  set_line(file, 1, "03/10/93", "101", 100, 0);
  set_line(file, 3, "03/12/93", "103", 10, 0);
  store_billing_files({file});
  write_file("C/PART33.CLM", "");
  write_file("C/PART44.CLM", "");
  // Taken after the two parts were emptied, so the last check proves that the refusal neither
  // repaired nor filled them.
  const std::vector<std::string> before = store_bytes();

  console.type("V1\r");
  RunResult result = run();
  // The error is read through result.failed below, so the test must stop here if there is none.
  ASSERT_TRUE(result.failed) << dump();
  EXPECT_EQ(result.failed->number, 21);
  EXPECT_EQ(result.failed->site, ErrorSite::open_random);
  // PART44 is empty too, but the notice names PART33, the first part in list order that disagrees
  // with PART11.
  EXPECT_EQ(result.failed->notice,
            "store refused: the parts disagree: C/PART33.CLM is 0 bytes (0 records) while "
            "PART11.CLM holds 1 record; claimpad --check C tells more");
  EXPECT_EQ(store_bytes(), before);
}

TEST_F(ViewBillingFileTest, TheNinthLineWithContentLeadsToTheEditPrompt) {
  struct Case {
    const char* name;
    int first_paid_line;
    const char* last_balance;
  };
  for (const Case& c :
       {Case{"all nine lines", 1, "    910.00"}, Case{"line 9 only", 9, "    990.00"}}) {
    SCOPED_TRACE(c.name);
    BillingFile file = sample_file("SMITH", 1000);
    for (int k = c.first_paid_line; k <= 9; ++k) {
      set_line(file, k, "04/0" + std::to_string(k) + "/93", "", 10, 0);
    }
    program->store.close_all();
    std::filesystem::remove_all(folder / "C");
    store_billing_files({file});

    console.type("V1\r");
    RunResult result = run();
    ASSERT_TRUE(waiting_in(result, StepKind::edit_prompt)) << dump();
    // The prompt's blanks have taken away the ACCOUNT # and FILE # texts.
    EXPECT_EQ(row(24), padded(" # TO EDIT/ADD  P/PERSONAL DATA  M/MENU: ", 80)) << dump();
    // The prompt is 41 cells long, and the 38 cells after it must be back in the normal colour.
    EXPECT_TRUE(attribute_run(screen, 24, 1, 41, bar));
    EXPECT_TRUE(attribute_run(screen, 24, 42, 38, normal));
    EXPECT_EQ(text(15, 57, 10), c.last_balance) << dump();

    console.type("m\r");
    result = run({StepKind::edit_prompt});
    ASSERT_TRUE(waiting_in(result, StepKind::show_action_bar)) << dump();
    EXPECT_EQ(text(24, 16, 8), "D/DELETE");
    program->store.close_all();
  }
}

// With all nine lines the display goes straight to the edit prompt; a line
// typed again there is an edit of the stored file, never a new one.
TEST_F(ViewBillingFileTest, ALineTypedAgainFromTheDirectEditPromptComesBackToTheDisplay) {
  BillingFile file = sample_file("SMITH", 1000);
  for (int k = 1; k <= 9; ++k) set_line(file, k, "04/0" + std::to_string(k) + "/93", "", 10, 0);
  store_billing_files({file});
  const std::vector<std::string> before = store_bytes();

  console.type("V1\r3\r05/05/93\r303\r100\r20\r");
  RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::edit_prompt)) << dump();
  expect_line(3, "05/05/93", "303", "    100.00", "     20.00", "    860.00");
  EXPECT_EQ(text(15, 57, 10), "    800.00") << dump();
  EXPECT_EQ(store_bytes(), before) << "nothing is written before leaving";

  // The first M, with Enter, answers the edit prompt. The second is a single key at the action
  // bar, which saves and leaves.
  console.type("m\rm");
  result = run({StepKind::edit_prompt});
  ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
  EXPECT_EQ(text(24, 55, 19), "NUMBER OF FILES:  1");
  EXPECT_EQ(file_bytes("C/PART22.CLM").substr(26, 26),
            "05/05/93  " + encode_double(100) + encode_double(20));
  EXPECT_EQ(file_bytes("C/PART55.CLM").substr(16, 8), "303     ");
}

TEST_F(ViewBillingFileTest, EditPromptRefusesWhatIsNoChoice) {
  store_billing_files({sample_file("SMITH", 10)});
  for (const char* entry : {"0", "10", "x", "", "pp", "m1"}) {
    SCOPED_TRACE(entry);
    console.type("V1\re" + std::string(entry) + "\r");
    RunResult result = run();
    ASSERT_TRUE(waiting_in(result, StepKind::edit_prompt)) << dump();
    EXPECT_EQ(row(24), padded("            INVALID ENTRY - PRESS A KEY AND TRY AGAIN", 80)) << dump();
    EXPECT_TRUE(attribute_run(screen, 24, 1, 76, bar));

    // After a key the prompt is asked again and takes a real choice.
    console.type("V1\re" + std::string(entry) + "\rzM\r");
    // The z is used up by the message and does not become part of the next entry. If it did, the
    // prompt would see zM and refuse that too.
    result = run();
    ASSERT_TRUE(waiting_in(result, StepKind::show_action_bar)) << dump();
    program->store.close_all();
  }
}

TEST_F(ViewBillingFileTest, EditPromptChoicesLeadToTheirScreens) {
  store_billing_files({sample_file("SMITH", 10)});
  console.type("V1\r");
  ASSERT_TRUE(waiting_in(run(), StepKind::show_action_bar)) << dump();

  // "E" leads to the prompt; " 4 " is 4 once the entry strips its blanks.
  console.type("E");
  ASSERT_TRUE(waiting_in(run({StepKind::show_action_bar}), StepKind::edit_prompt));
  console.type(" 4 \r");
  // run_step carries out the prompt alone and returns the step that would follow. The line number
  // and the edit mode can be checked this way without the entry screen running and asking for
  // keys.
  EXPECT_EQ(run_step(*program, {StepKind::edit_prompt}), (Step{StepKind::enter_payment_line, 4, LineMode::edit}));
  console.type("P\r");
  EXPECT_EQ(run_step(*program, {StepKind::edit_prompt}), (Step{StepKind::edit_personal_data}));
  console.type("p\r");
  EXPECT_EQ(run_step(*program, {StepKind::edit_prompt}), (Step{StepKind::edit_personal_data}));
  console.type("9\r");
  EXPECT_EQ(run_step(*program, {StepKind::edit_prompt}), (Step{StepKind::enter_payment_line, 9, LineMode::edit}));
}

// Numbers that name no billing file of a store of five.
class NoSuchFileTest : public ViewBillingFileTest,
                       public ::testing::WithParamInterface<const char*> {};

TEST_P(NoSuchFileTest, SaysSorryAndAsksAgain) {
  store_billing_files({sample_file("A", 1), sample_file("B", 2), sample_file("C", 3),
                       sample_file("D", 4), sample_file("E", 5)});
  console.type("V" + std::string(GetParam()) + "\r");
  RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::view_billing_file)) << dump();
  // Some of the entries are too large for a single-precision number. They must end in the same
  // message as any other wrong number, not in a floating-point error.
  EXPECT_FALSE(result.floating_point_failure);
  EXPECT_EQ(text(24, 20, 34), "SORRY NO SUCH FILE - PRESS ANY KEY") << dump();
  EXPECT_TRUE(attribute_run(screen, 24, 20, 34, normal));
}

// 5.6 rounds to 6, one past the end, while 0.3 rounds to 0 and 0.5, a half, goes to the even 0.
// None of these is a typed zero, so they get the message instead of going back to the menu. 1E39
// is beyond the range of a float; 1E30 fits in one but is far above any record number.
INSTANTIATE_TEST_SUITE_P(Numbers, NoSuchFileTest,
                         ::testing::Values("6", "5.6", "-3", "-1", "0.3", "0.5", "1E39",
                                           "-1E39", "1E30"));

TEST_F(ViewBillingFileTest, AfterSorryAKeyBringsThePromptBack) {
  store_billing_files({sample_file("A", 1), sample_file("B", 2)});
  console.type("V3\rx");
  RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::view_billing_file)) << dump();
  // The row holds the bare prompt, so the x that dismissed the message was not taken as input. The
  // prompt is 12 cells long, which puts the cursor at column 13.
  EXPECT_EQ(row(1), padded("WHICH FILE :", 80));
  EXPECT_EQ(row(24), std::string(80, ' '));
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 13);
}

TEST_F(ViewBillingFileTest, ZeroOrEnterGoesBackToTheMenu) {
  store_billing_files({sample_file("A", 1)});
  for (const char* entry : {"0", "", "0.0"}) {
    SCOPED_TRACE(entry);
    const std::vector<std::string> before = store_bytes();
    console.type("V" + std::string(entry) + "\r");
    RunResult result = run();
    ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
    EXPECT_EQ(store_bytes(), before);
    program->store.close_all();
  }
}

// A fraction addresses the record it rounds to, halves to the even one.
TEST_F(ViewBillingFileTest, AFractionOpensTheRecordItRoundsTo) {
  struct Case {
    const char* typed;
    const char* patient;
  };
  store_billing_files({sample_file("ONE", 1), sample_file("TWO", 2), sample_file("THREE", 3),
                       sample_file("FOUR", 4), sample_file("FIVE", 5)});
  // Halves go to the even neighbour: 1.5 opens record 2, while 3.5 and 4.5 both open record 4.
  // Away from a half the nearest number wins, so 0.6 opens record 1 and 4.6 opens record 5.
  for (const Case& c : {Case{"0.6", "ONE"}, Case{"1.5", "TWO"}, Case{"3.5", "FOUR"},
                        Case{"4.5", "FOUR"}, Case{"4.6", "FIVE"}, Case{"5", "FIVE"}}) {
    SCOPED_TRACE(c.typed);
    console.type("V" + std::string(c.typed) + "\r");
    RunResult result = run();
    ASSERT_TRUE(waiting_in(result, StepKind::show_action_bar)) << dump();
    EXPECT_EQ(text(3, 11, 10), padded(c.patient, 10)) << dump();
    program->store.close_all();
  }
}

TEST_F(ViewBillingFileTest, AFractionalNumberIsShownAsTypedAndAddressesItsRecord) {
  store_billing_files({sample_file("ONE", 1), sample_file("TWO", 2), sample_file("THREE", 3)});
  const std::vector<std::string> before = store_bytes();
  console.type("V2.5\r");
  RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::show_action_bar)) << dump();
  // The number is kept as typed for display, although the record opened is 2, the even neighbour
  // of 2.5. The comparison can be exact because 2.5 has an exact binary form.
  EXPECT_EQ(program->shown_file_number, 2.5f);
  EXPECT_EQ(text(3, 11, 10), "TWO       ");

  // The display's row 24 texts, seen before the action bar covers them.
  EXPECT_EQ(run_step(*program, {StepKind::show_billing_file}), (Step{StepKind::show_action_bar}));
  // The account number fills 15 cells after its ten-character label, padded with blanks.
  EXPECT_EQ(text(24, 39, 25), "ACCOUNT # ACC-TWO        ");
  EXPECT_EQ(text(24, 65, 10), "FILE # 2.5");
  EXPECT_EQ(text(24, 75, 6), std::string(6, ' '));

  console.type("m");
  result = run({StepKind::show_action_bar});
  ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
  EXPECT_EQ(store_bytes(), before) << "record 2 was written back as it was";
}

// A billing file with damaged amounts, as only a damaged part file holds
// one: line 2's insurance is beyond what any amount may hold, and the total
// charges of the second file are not a number.
class DamagedBillTest : public ViewBillingFileTest {
 protected:
  // The files are stored in good order first and then damaged directly on disk. The snapshot is
  // taken last, so "unchanged" in these tests means with the damage still in place.
  void SetUp() override {
    BillingFile file = sample_file("SMITH", 1000);
    set_line(file, 1, "03/10/93", "101", 200, 0);
    set_line(file, 2, "03/20/93", "102", 100, 50);
    set_line(file, 3, "04/01/93", "103", 10, 0);
    BillingFile second = sample_file("JONES", 300);
    set_line(second, 1, "05/01/93", "201", 100, 0);
    store_billing_files({file, second});
    damage(1, 1, 10, 1e300);       // PART22, line 2 insurance
    damage(0, 2, 59, std::nan(""));  // PART11, total charges
    damaged = store_bytes();
  }

  // Overwrites one amount in record n, counted from 1. For part 0, record 2 and offset 59 the
  // place is 93 + 59 = 152. Eight bytes replace eight, so the file keeps its length; a part with
  // another length would make the store refuse to open.
  void damage(int part, int n, std::size_t offset, double value) {
    std::string bytes = file_bytes(part_files[part]);
    // The qualified name is needed: the list of file names in this test hides the program's table
    // of the same name.
    const auto length = static_cast<std::size_t>(claimpad::part_files[part].record_length);
    bytes.replace(static_cast<std::size_t>(n - 1) * length + offset, 8, encode_double(value));
    write_file(part_files[part], bytes);
  }

  // "DAMAGED" at the right of a field of `width` cells from `column`, in
  // the bar colour, with blanks before it in the screen's.
  void expect_mark(int r, int column, int width) {
    // The mark is seven letters long and right-aligned. In a field of ten cells from column 31 it
    // leaves blanks in 31 to 33 and stands in 34 to 40.
    EXPECT_EQ(text(r, column, width), std::string(static_cast<std::size_t>(width) - 7, ' ') +
                                          "DAMAGED") << dump();
    EXPECT_TRUE(attribute_run(screen, r, column, width - 7, normal)) << r << "," << column;
    EXPECT_TRUE(attribute_run(screen, r, column + width - 7, 7, bar)) << r << "," << column;
  }

  std::vector<std::string> damaged;
};

TEST_F(DamagedBillTest, TheViewMarksTheDamagedAmountsAndTheBalancesAfterThem) {
  console.type("V1\r");
  RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::show_action_bar)) << dump();
  EXPECT_FALSE(result.floating_point_failure);
  EXPECT_EQ(text(3, 11, 10), "SMITH     ");
  EXPECT_EQ(text(3, 68, 11), "$  1,000.00");
  expect_line(1, "03/10/93", "101", "    200.00", "      0.00", "    800.00");
  EXPECT_EQ(text(8, 4, 10), padded("03/20/93", 10));
  EXPECT_EQ(text(8, 19, 8), padded("102", 8));
  expect_mark(8, 31, 10);
  EXPECT_EQ(text(8, 43, 10), "     50.00");
  expect_mark(8, 57, 10);
  EXPECT_EQ(text(9, 31, 10), "     10.00");
  expect_mark(9, 57, 10);
  expect_number_only(4);
  EXPECT_EQ(row(24), padded("               D/DELETE    E/EDIT    F/FOLLOW-UP    M/MAIN MENU", 80));

  // Leaving as it is writes every byte back as it was stored.
  console.type("M");
  result = run({StepKind::show_action_bar});
  ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
  EXPECT_EQ(store_bytes(), damaged);
}

TEST_F(DamagedBillTest, ALineTypedAgainReplacesOnlyItsOwnAmounts) {
  console.type("V1\re2\r03/21/93\r102\r100\r50\r");
  RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::show_action_bar)) << dump();
  expect_line(2, "03/21/93", "102", "    100.00", "     50.00", "    650.00");
  expect_line(3, "04/01/93", "103", "     10.00", "      0.00", "    640.00");

  console.type("M");
  result = run({StepKind::show_action_bar});
  ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
  const std::vector<std::string> now = store_bytes();
  std::string expected = damaged[1];
  // Only the date and the insurance payment differ from the stored line, so 10 + 8 = 18 bytes
  // change. Own payment and check number were typed with their old values, which is why PART55
  // must match as well.
  expected.replace(0, 18, padded("03/21/93", 10) + encode_double(100));
  EXPECT_EQ(now[1], expected);
  for (int part : {0, 2, 3, 4, 5}) EXPECT_EQ(now[part], damaged[part]) << part;
}

TEST_F(DamagedBillTest, DamagedTotalChargesAreMarkedAndTypedAgainAsPersonalData) {
  console.type("V2\r");
  RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::show_action_bar)) << dump();
  expect_mark(3, 68, 11);
  EXPECT_EQ(text(7, 31, 10), "    100.00");
  expect_mark(7, 57, 10);

  // The personal data show the mark as well, until the charges are typed.
  console.type("EP\r");
  result = run({StepKind::show_action_bar});
  ASSERT_TRUE(waiting_in(result, StepKind::edit_personal_data)) << dump();
  expect_mark(3, 11, 11);
  // The 5 picks the total charges and needs no Enter; the rest, 450 with Enter, is the new amount.
  console.type("5450\r");
  result = run({StepKind::edit_personal_data});
  ASSERT_TRUE(waiting_in(result, StepKind::personal_data_bar)) << dump();
  EXPECT_EQ(text(3, 11, 11), "$    450.00");

  console.type("M");
  result = run({StepKind::personal_data_bar});
  ASSERT_TRUE(waiting_in(result, StepKind::show_action_bar)) << dump();
  EXPECT_EQ(text(3, 68, 11), "$    450.00");
  // The balance is worked out from the newly typed charges: 450 less 100 is 350.
  expect_line(1, "05/01/93", "201", "    100.00", "      0.00", "    350.00");
  console.type("M");
  result = run({StepKind::show_action_bar});
  ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
  std::string expected = damaged[0];
  // File 2 starts at byte 93 of PART11 and its total charges lie 59 bytes further on. Nothing else
  // in the part may change.
  expected.replace(93 + 59, 8, encode_double(450));
  EXPECT_EQ(file_bytes(part_files[0]), expected);
  EXPECT_EQ(file_bytes(part_files[1]), damaged[1]) << "file 1 keeps its damage";
}

TEST_F(DamagedBillTest, ADamagedBillCanBeDeleted) {
  console.type("V1\rDy");
  RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
  EXPECT_EQ(file_bytes(part_files[1]).substr(10, 8), encode_double(0));
  EXPECT_EQ(file_bytes(part_files[0]).substr(10, 10), padded("", 10)) << "texts blanked";
  // File 2 still has its damaged total charges, and deleting file 1 must leave those bytes alone
  // too.
  EXPECT_EQ(file_bytes(part_files[0]).substr(93), damaged[0].substr(93)) << "file 2 untouched";
}

}  // namespace
}  // namespace claimpad::testing
