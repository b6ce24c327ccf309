// Find: which billing files a text matches and by which field (a table on
// hand-made stores), the FIND screen with its pages, refusals and the view
// it opens, and claimpad --find with its output and exit codes.

#include <filesystem>
#include <string>
#include <vector>

#include "claimpad/find_command.h"
#include "claimpad/steps.h"
#include "store/file_finder.h"
#include "store/file_system.h"
#include "store/record_file.h"
#include "store/store_reader.h"
#include "support/command_run.h"
#include "support/flow_fixture.h"

namespace claimpad::testing {
namespace {

constexpr unsigned char normal = 0x1F;
constexpr unsigned char bar = 0x4F;

BillingFile plain_file(const std::string& patient) {
  BillingFile file;
  clear_billing_file(file);
  file.date = "03/05/93";
  file.patient = patient;
  file.reason = "CHECKUP";
  file.provider = "DR WHO";
  file.total_charges = 100;
  file.account_number = "A-" + patient;
  return file;
}

class FindTest : public FlowTest {
 protected:
  void store_files(const std::vector<BillingFile>& files) {
    for (BillingFile file : files) {
      program->store.open("C:");
      program->store.append_billing_file(file, program->store.count_billing_files());
    }
    choose_drive('C');
  }
  std::vector<FoundFile> find(std::string_view text) {
    program->store.close_all();
    StoreReader reader(program->file_system, drives);
    reader.open("C:");
    return find_billing_files(reader, text);
  }
  using Run = CommandRun;
  Run find_command(std::vector<std::string> arguments) {
    program->store.close_all();
    return run_command(run_find_command, std::move(arguments), program->file_system, drives);
  }
  // A row of the list: number, date, patient, provider, balance, field.
  void expect_match(int r, int number, const std::string& patient, const std::string& balance,
                    const std::string& field) {
    EXPECT_EQ(text(r, 1, 6), padded("#" + std::to_string(number), 6)) << dump();
    EXPECT_EQ(text(r, 7, 11), padded("03/05/93", 11));
    EXPECT_EQ(text(r, 18, 12), padded(patient, 12));
    EXPECT_EQ(text(r, 30, 21), padded("DR WHO", 21));
    EXPECT_EQ(text(r, 51, 12), std::string(12 - balance.size(), ' ') + balance);
    EXPECT_EQ(text(r, 63, 18), "  " + padded(field, 16));
  }
  void expect_prompt() {
    EXPECT_EQ(text(24, 20, 48), "ENTER FILE # OR <RETURN> FOR MENU:              ") << dump();
    EXPECT_TRUE(attribute_run(screen, 24, 20, 48, bar));
  }
};

// Each field, and the first that matches in the order patient, provider,
// reason, account, check, claim; case, outer blanks and inner runs of
// blanks do not count.
TEST_F(FindTest, TextsMatchEveryFieldWithoutCaseOrExtraBlanks) {
  BillingFile jones = plain_file("JONES");            // 1: the patient
  BillingFile provider = plain_file("ADAMS");         // 2: the provider
  provider.provider = "DR  Mary   KING";
  BillingFile reason = plain_file("BAKER");           // 3: the reason
  reason.reason = "KNEE X-RAY";
  BillingFile account = plain_file("CLARK");          // 4: the account
  account.account_number = "ACCT-99017";
  BillingFile check = plain_file("DAVIS");            // 5: a check on line 7
  check.line(7) = {"04/01/93", "CK55501", 50, 0};
  BillingFile claim = plain_file("EVANS");            // 6: the claim number
  claim.follow_up.claim_number = "BCBS 77-41";
  BillingFile both = plain_file("KINGSLEY");          // 7: patient and provider
  both.provider = "DR KING";
  store_files({jones, provider, reason, account, check, claim, both});

  const struct {
    const char* text;
    std::vector<std::pair<int, MatchedField>> matches;
  } cases[] = {
      {"jones", {{1, MatchedField::patient}}},
      {"  JoNeS  ", {{1, MatchedField::patient}}},
      {"mary king", {{2, MatchedField::provider}}},
      {"DR   MARY", {{2, MatchedField::provider}}},
      {"x-ray", {{3, MatchedField::reason}}},
      {"99017", {{4, MatchedField::account}}},
      {"ck555", {{5, MatchedField::check}}},
      {"bcbs 77", {{6, MatchedField::claim}}},
      {"king", {{2, MatchedField::provider}, {7, MatchedField::patient}}},
      {"A-", {{1, MatchedField::account}, {2, MatchedField::account}, {3, MatchedField::account},
              {5, MatchedField::account}, {6, MatchedField::account}, {7, MatchedField::account}}},
      {"nobody", {}},
      {"   ", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<int, MatchedField>> found;
    for (const FoundFile& f : find(c.text)) found.emplace_back(f.number, f.field);
    EXPECT_EQ(found, c.matches) << "'" << c.text << "'";
  }
}

// Deleted and damaged billing files never match; the open balance is the
// report program's, exact to the cent.
TEST_F(FindTest, DeletedAndDamagedFilesNeverMatchAndBalancesAreExact) {
  BillingFile paid = plain_file("SMITH A");
  paid.total_charges = 1234.56;
  paid.line(1) = {"04/01/93", "1", 1000.5, 34.05};
  store_files({paid, plain_file("SMITH B"), plain_file("SMITH C")});
  // File 2 deleted; file 3 with a total charges that no save writes.
  program->store.open("C:");
  BillingFile file;
  program->store.load_billing_file(file, 2);
  program->store.delete_billing_file(file, 2);
  std::string part1 = file_bytes("C/PART11.CLM");
  part1.replace(2 * 93 + 59, 8, encode_double(1e300));
  write_file("C/PART11.CLM", part1);

  const std::vector<FoundFile> found = find("smith");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].number, 1);
  EXPECT_EQ(found[0].open, 20001);  // 1234.56 - 1000.50 - 34.05
  EXPECT_EQ(found[0].patient, padded("SMITH A", 10));
  EXPECT_EQ(found[0].date, padded("03/05/93", 9));
  EXPECT_EQ(found[0].provider, padded("DR WHO", 20));
}

TEST_F(FindTest, FAsksForTheTextAndEnterAloneGoesBack) {
  store_files({plain_file("JONES")});
  console.type("f");
  RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::show_find)) << dump();
  EXPECT_EQ(text(1, 1, 6), "FIND: ");
  EXPECT_TRUE(attribute_run(screen, 1, 1, 6, bar));
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 7);
  for (int r = 2; r <= 25; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << r;
  EXPECT_TRUE(attribute_run(screen, 2, 1, 80, normal));

  console.type("\r");
  result = run({StepKind::show_find});
  EXPECT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
  console.type("  \r");
  result = run({StepKind::show_find});
  EXPECT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << "blanks alone find nothing";
}

TEST_F(FindTest, ATextOfMoreThanTwentyCharactersIsRefusedOnTheMessageLine) {
  store_files({plain_file("JONES")});
  console.type("F" + std::string(21, 'X') + "\r");
  RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::show_find)) << dump();
  EXPECT_EQ(text(25, 1, 79), padded("TOO LONG - A FIND TAKES UP TO 20 CHARACTERS", 79));
  EXPECT_TRUE(attribute_run(screen, 25, 1, 79, bar));
  EXPECT_EQ(text(1, 1, 6), "FIND: ") << "asked again";
  for (int r = 2; r <= 24; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << r;

  console.type(std::string(20, 'X') + "\r");
  result = run({StepKind::show_find});
  ASSERT_TRUE(waiting_in(result, StepKind::show_find)) << dump();
  EXPECT_EQ(text(3, 1, 23), "NO BILLING FILE MATCHES");
  EXPECT_EQ(text(25, 1, 79), std::string(79, ' ')) << "the message is cleared";
  EXPECT_TRUE(attribute_run(screen, 25, 1, 79, normal));
}

// Twenty-five matches and one that does not match: two pages in number
// order, Enter from one to the next and from the last to the menu.
TEST_F(FindTest, MatchesArePagedTwentyAPageInNumberOrder) {
  std::vector<BillingFile> files;
  for (int n = 1; n <= 26; ++n) files.push_back(plain_file(n == 13 ? "OTHER" : "JONES" + std::to_string(n)));
  store_files(files);
  console.type("Fjones\r");
  RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::show_find)) << dump();
  EXPECT_EQ(row(1), padded("FILE  DATE       PATIENT     PROVIDER                 BALANCE  MATCHED", 80));
  EXPECT_EQ(row(2), padded(std::string(72, static_cast<char>(205)), 80));
  for (int r = 3; r <= 22; ++r) {
    const int n = r - 2 < 13 ? r - 2 : r - 1;
    expect_match(r, n, "JONES" + std::to_string(n), "100.00", "PATIENT");
  }
  EXPECT_EQ(row(23), std::string(80, ' '));
  expect_prompt();

  // A step that waits cannot be resumed: the run starts again with the
  // text, then Enter turns the page.
  console.type("Fjones\r\r");
  result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::show_find)) << dump();
  for (int r = 3; r <= 7; ++r) expect_match(r, r + 19, "JONES" + std::to_string(r + 19), "100.00", "PATIENT");
  EXPECT_EQ(row(8), std::string(80, ' '));
  expect_prompt();
  console.type("Fjones\r\r\r");
  result = run();
  EXPECT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
}

// The number of any match opens its view, from any page; another number is
// refused on the message line; leaving the view goes to the menu.
TEST_F(FindTest, AMatchOpensInTheViewAndAnotherNumberIsRefused) {
  std::vector<BillingFile> files;
  for (int n = 1; n <= 22; ++n) files.push_back(plain_file(n == 2 ? "OTHER" : "JONES" + std::to_string(n)));
  store_files(files);
  console.type("Fjones\r2\r");
  RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::show_find)) << dump();
  EXPECT_EQ(text(25, 1, 79), padded("THAT FILE # IS NOT ONE OF THE MATCHES - TRY AGAIN", 79));
  EXPECT_TRUE(attribute_run(screen, 25, 1, 79, bar));
  expect_prompt();

  for (const char* other : {"99\r", "0.4\r", "-3\r"}) {
    console.type(std::string("jones\r") + other);
    result = run({StepKind::show_find});
    ASSERT_TRUE(waiting_in(result, StepKind::show_find)) << other << dump();
    EXPECT_EQ(text(25, 1, 49), "THAT FILE # IS NOT ONE OF THE MATCHES - TRY AGAIN") << other;
  }

  // 22 is on the second page.
  console.type("jones\r22\r");
  result = run({StepKind::show_find});
  ASSERT_TRUE(waiting_in(result, StepKind::show_action_bar)) << dump();
  EXPECT_EQ(text(3, 11, 10), "JONES22   ");
  EXPECT_EQ(program->shown_file_number, 22);
  EXPECT_EQ(row(25), std::string(80, ' ')) << "the message is gone";

  console.type("m");
  result = run({StepKind::show_action_bar});
  EXPECT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
}

TEST_F(FindTest, TheCommandPrintsTheMatchesTabSeparatedWithItsExitCode) {
  BillingFile jones = plain_file("JONES");
  jones.total_charges = 1234.5;
  BillingFile credit = plain_file("MAE JONES");
  credit.line(1) = {"04/01/93", "77", 150, 0};
  store_files({jones, plain_file("SMITH"), credit});

  Run run = find_command({"--find", "Jones", "C"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out,
            "file\tdate\tpatient\tprovider\topen_balance\tmatched\n"
            "1\t03/05/93\tJONES\tDR WHO\t1234.50\tPATIENT\n"
            "3\t03/05/93\tMAE JONES\tDR WHO\t-50.00\tPATIENT\n");
  EXPECT_EQ(run.err, "");

  run = find_command({"--find", "a-smith", "c:"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "file\tdate\tpatient\tprovider\topen_balance\tmatched\n"
                     "2\t03/05/93\tSMITH\tDR WHO\t100.00\tACCOUNT\n");

  run = find_command({"--find", "77"});  // the drive DRIVE.DAT names
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "file\tdate\tpatient\tprovider\topen_balance\tmatched\n"
                     "3\t03/05/93\tMAE JONES\tDR WHO\t-50.00\tCHECK\n");

  run = find_command({"--find", "NOBODY", "C"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "file\tdate\tpatient\tprovider\topen_balance\tmatched\n");

  const struct {
    std::vector<std::string> arguments;
    const char* err;
  } refused[] = {
      {{"--find", "JONES", "B"}, "claimpad: the store cannot be read: "},
      {{"--find", "JONES", "Q"}, "claimpad: Q is no drive: give A, B or C\n"},
      {{"--find"}, "claimpad: --find takes a text and at most a drive (try --help)\n"},
      {{"--find", "JONES", "C", "x"}, "claimpad: --find takes a text and at most a drive (try --help)\n"},
      {{"--find", "  "}, "claimpad: --find needs a text that is not blank\n"},
      {{"--find", std::string(21, 'J')}, "claimpad: a find text is at most 20 characters\n"},
  };
  for (const auto& c : refused) {
    run = find_command(c.arguments);
    EXPECT_EQ(run.code, 2) << c.err;
    EXPECT_EQ(run.out, "") << c.err;
    EXPECT_EQ(run.err.substr(0, std::string(c.err).size()), c.err);
  }
  // Without a drive, and DRIVE.DAT naming none: the way to give one.
  write_file("DRIVE.DAT", "x");
  run = find_command({"--find", "JONES"});
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "claimpad: DRIVE.DAT names no data drive; give one: claimpad --find TEXT C\n");
  // A DRIVE.DAT that cannot be read is refused, as a part is.
  std::filesystem::remove("DRIVE.DAT");
  std::filesystem::create_directory("DRIVE.DAT");
  run = find_command({"--find", "JONES"});
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("claimpad: the store cannot be read: ")) << run.err;
  EXPECT_NE(run.err.find("DRIVE.DAT"), std::string::npos) << run.err;
  // Parts that disagree cannot be read.
  write_file("C/PART66.CLM", file_bytes("C/PART66.CLM") + "x");
  run = find_command({"--find", "JONES", "C"});
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("the parts disagree"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace claimpad::testing
