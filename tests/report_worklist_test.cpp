// The worklist of the report program: its two groups and their order on a
// store with a seventh part, today as the program is given it, the rows
// and the paging; the summary's count of files due for follow-up; and the
// export's follow-up columns.

#include <cstdio>
#include <string>
#include <vector>

#include "report/report_print.h"
#include "store/file_system.h"
#include "store/follow_up.h"
#include "support/report_flow_fixture.h"
#include "support/temporary_folder.h"

namespace claimpad::testing {
namespace {

using report::StepKind;

BillingFile open_file(const std::string& date, const std::string& patient, double charges = 100) {
  return billing_file(date, patient, "VISIT", "DR WHO", charges);
}

BillingFile following(BillingFile file, const std::string& date, FollowUpStatus status = FollowUpStatus::none,
                      const std::string& claim = "", const std::string& note = "") {
  file.follow_up.date = date;
  file.follow_up.status = status;
  file.follow_up.claim_number = claim;
  file.follow_up.note = note;
  return file;
}

class ReportWorklistTest : public ReportFlowTest {
 protected:
  // The six parts, and the seventh from each file's follow-up data.
  void write_store_with_follow_up(const std::vector<BillingFile>& files) {
    write_store(files);
    std::string seventh;
    for (const BillingFile& file : files) seventh += encode_follow_up(file.follow_up);
    write_file_bytes(folder / "C" / "PART77.CLM", seventh);
  }
  // The numbers listed on rows 3 to 22.
  std::vector<int> listed() const {
    std::vector<int> numbers;
    for (int r = 3; r <= 22; ++r) {
      const std::string cell = text(r, 1, 5);
      if (cell.find_first_not_of(' ') == std::string::npos) break;
      numbers.push_back(std::stoi(cell));
    }
    return numbers;
  }
};

// Today is 5 March 2026. Due: follow-up date today or earlier, most overdue
// first, ties by number. Then open files without a follow-up date (or with
// one that is no date) whose own date is more than 30 days old, oldest
// first. Settled, in-credit, deleted, damaged and future ones stay out.
TEST_F(ReportWorklistTest, DueFilesFirstMostOverdueThenOldUndatedFilesOldestFirst) {
  write_store_with_follow_up({
      following(open_file("2/1/26", "ONE"), "3/1/2026", FollowUpStatus::pending, "C-1"),  // 1: 4 over
      following(open_file("2/1/26", "TWO"), "3/5/26"),                                    // 2: today
      following(open_file("1/1/20", "THREE"), "3/6/2026"),                                // 3: not yet
      following(open_file("2/1/26", "FOUR"), "1/15/2026", FollowUpStatus::denied),        // 4: 49 over
      following(billing_file("1/1/20", "FIVE", "", "", 0), "1/1/2026"),                   // 5: settled
      open_file("1/1/2026", "SIX"),                                                        // 6: 63 old
      open_file("2/10/2026", "SEVEN"),                                                     // 7: 23 old
      open_file("12/1/2025", "EIGHT"),                                                     // 8: 94 old
      open_file("99/99/99", "NINE"),                                                       // 9: no date
      following(open_file("1/1/2025", "TEN"), "13/45/26"),                                 // 10: 428 old
      deleted_file(),                                                                      // 11
      following(open_file("2/1/26", "TWELVE"), "03/01/2026"),                              // 12: 4 over
      open_file("2/3/2026", "THIRTEEN"),                                                   // 13: 30 old
      following(with_line(open_file("1/1/20", "FOURTEEN"), 1, "", "", 100, 0), "1/1/2026"),  // settled
      following(with_line(open_file("1/1/20", "FIFTEEN"), 1, "", "", 150, 0), "1/1/2026"),   // credit
  });
  const ReportRun run = run_keys("w");
  ASSERT_TRUE(waiting_in(run, StepKind::show_worklist)) << dump();
  EXPECT_EQ(listed(), (std::vector<int>{4, 1, 12, 2, 10, 8, 6})) << dump();
  EXPECT_EQ(row(1), padded(" REPORTS - WORKLIST, 4 DUE FOR FOLLOW-UP", 63) + "AS OF 03/05/2026 ");
  EXPECT_EQ(row(2),
            " FILE PATIENT    PROVIDER     STATUS   CLAIM #             OPEN FOLLOW-UP   DAYS");
  EXPECT_EQ(row(3),
            "    4 FOUR       DR WHO       DENIED                     100.00 1/15/2026     49");
  EXPECT_EQ(row(4),
            "    1 ONE        DR WHO       PENDING  C-1               100.00 3/1/2026       4");
  EXPECT_EQ(row(6),
            "    2 TWO        DR WHO                                  100.00 3/5/26         0");
  EXPECT_EQ(row(7),
            "   10 TEN        DR WHO                                  100.00              428");
  EXPECT_EQ(row(9),
            "    6 SIX        DR WHO                                  100.00               63");
  EXPECT_EQ(row(10), std::string(80, ' '));
  EXPECT_EQ(row(23), padded("PAGE 1 OF 1  N/NEXT PAGE  B/BACK A PAGE   DAYS: OVERDUE, OR OLD WITHOUT A DATE", 80));
  EXPECT_EQ(row(24),
            " S/SUMMARY O/OPEN P/PROVIDER A/PATIENT G/AGING Y/YEAR W/WORKLIST E/EXPORT M/BACK");

  // The summary counts the first group.
  const ReportRun summary = run_keys("s");
  ASSERT_TRUE(waiting_in(summary, StepKind::show_summary)) << dump();
  EXPECT_EQ(trimmed_row(15), "         DUE FOR FOLLOW-UP                            4");
  EXPECT_EQ(trimmed_row(14), "         FILES IN CREDIT                              1");
}

// Today is the program's: the same store a day later has another list.
TEST_F(ReportWorklistTest, TodayDecidesWhatIsDue) {
  write_store_with_follow_up({following(open_file("3/1/26", "ONE"), "3/6/2026"),
                              open_file("2/3/2026", "TWO")});
  ReportRun run = run_keys("W");
  ASSERT_TRUE(waiting_in(run, StepKind::show_worklist)) << dump();
  EXPECT_EQ(listed(), std::vector<int>{});
  EXPECT_EQ(trimmed_row(4), "    NO OPEN BILLING FILE IS DUE OR OVER 30 DAYS OLD.");
  program->today = {2026, 3, 6};
  run = run_keys("W");
  EXPECT_EQ(listed(), (std::vector<int>{1, 2})) << dump();
  EXPECT_EQ(text(3, 76, 5), "    0");
  EXPECT_EQ(text(4, 76, 5), "   31");
}

// Every column holds its widest value whole: a claim number cut to its
// column, the largest balance, a date typed with its century, and the age
// of a bill from the early nineties (more than 9999 days).
TEST_F(ReportWorklistTest, TheWidestValuesFitTheirColumns) {
  write_store_with_follow_up({
      following(open_file("3/5/93", "TENLETTERS", 999999.99), "12/31/1999", FollowUpStatus::appealed,
                std::string(20, 'C')),
      open_file("3/5/93", "OLDEST"),
  });
  const ReportRun run = run_keys("W");
  ASSERT_TRUE(waiting_in(run, StepKind::show_worklist)) << dump();
  EXPECT_EQ(row(3),
            "    1 TENLETTERS DR WHO       APPEALED CCCCCCCCCCC   999,999.99 12/31/1999  9561");
  EXPECT_EQ(row(4),
            "    2 OLDEST     DR WHO                                  100.00            12053");
}

// A store without the seventh part has no follow-up dates: only the old
// open files are listed.
TEST_F(ReportWorklistTest, AStoreWithoutTheSeventhPartListsOnlyOldOpenFiles) {
  write_store(mixed_store());
  const ReportRun run = run_keys("W");
  ASSERT_TRUE(waiting_in(run, StepKind::show_worklist)) << dump();
  EXPECT_EQ(listed(), (std::vector<int>{11, 9, 1})) << dump();
  EXPECT_EQ(row(1).substr(0, 40), padded(" REPORTS - WORKLIST, 0 DUE FOR FOLLOW-UP", 40));
}

TEST_F(ReportWorklistTest, PagesTwentyRowsAtATime) {
  std::vector<BillingFile> files;
  for (int n = 1; n <= 25; ++n) {
    files.push_back(following(open_file("1/1/26", "P" + std::to_string(n)), "2/" + std::to_string(n) + "/2026"));
  }
  write_store_with_follow_up(files);
  ReportRun run = run_keys("w");
  ASSERT_TRUE(waiting_in(run, StepKind::show_worklist)) << dump();
  std::vector<int> first_page;
  for (int n = 1; n <= 20; ++n) first_page.push_back(n);
  EXPECT_EQ(listed(), first_page);
  EXPECT_EQ(trimmed_row(23).substr(0, 12), "PAGE 1 OF 2 ");
  run = run_keys("wn");
  EXPECT_EQ(listed(), (std::vector<int>{21, 22, 23, 24, 25}));
  EXPECT_EQ(trimmed_row(23).substr(0, 12), "PAGE 2 OF 2 ");
  run = run_keys("wnnb");
  EXPECT_EQ(listed(), first_page);
  run = run_keys("wbp");
  EXPECT_TRUE(waiting_in(run, StepKind::show_by_provider)) << "the report keys lead on";
}

// The print gives the worklist's rows in the screen's order: every field
// in CSV; in text, the title and the rows in that order.
TEST_F(ReportWorklistTest, ThePrintGivesTheWorklistsRowsInItsOrder) {
  write_store_with_follow_up({
      following(open_file("2/1/26", "ONE"), "3/1/2026", FollowUpStatus::pending, "BC,77"),
      open_file("1/1/2026", "TWO"),
      following(open_file("2/1/26", "THREE"), "1/15/2026", FollowUpStatus::denied),
      open_file("3/1/2026", "FOUR"),
  });
  const auto print = [&](std::vector<const char*> argv) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int code = report::run_print(argv, posix_file_system(), drives, today, out, err);
    EXPECT_EQ(code, 0);
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
    std::fclose(out);
    std::fclose(err);
    return text;
  };
  EXPECT_EQ(print({"worklist", "--format", "csv"}),
            "file,patient,provider,status,claim_number,open,follow_up_date,days\r\n"
            "3,THREE,DR WHO,DENIED,,100.00,1/15/2026,49\r\n"
            "1,ONE,DR WHO,PENDING,\"BC,77\",100.00,3/1/2026,4\r\n"
            "2,TWO,DR WHO,,,100.00,,63\r\n");
  const std::string text = print({"worklist"});
  EXPECT_EQ(text.substr(0, text.find('\n')), "WORKLIST, DRIVE C:, AS OF 03/05/2026");
  EXPECT_NE(text.find("PENDING"), std::string::npos) << text;
  const std::size_t three = text.find("THREE"), one = text.find("ONE"), two = text.find("TWO");
  EXPECT_TRUE(three != std::string::npos && one != std::string::npos && two != std::string::npos &&
              three < one && one < two)
      << "most overdue first, then the undated\n" << text;
}

// Every row of a file repeats its follow-up data after the balance.
TEST_F(ReportWorklistTest, TheExportEndsEveryRowWithTheFollowUpColumns) {
  BillingFile chased = with_line(with_line(open_file("2/1/26", "ONE", 500), 1, "2/10/26", "11", 100, 0),
                                 2, "2/20/26", "12", 50, 0);
  chased = following(chased, "3/1/26", FollowUpStatus::appealed, "BC,77", "SAID \"NEXT WEEK\"");
  write_store_with_follow_up({chased, open_file("2/1/26", "TWO")});
  const ReportRun run = run_keys("E");
  ASSERT_TRUE(waiting_in(run, StepKind::run_export)) << dump();
  EXPECT_EQ(read_file_bytes(folder / "CLAIMS-C.CSV"),
            "file,date,date_iso,patient,reason,provider,account,total_charges,line,payment_date,"
            "payment_date_iso,check,insurance,own,balance,claim_number,status,follow_up_date,"
            "follow_up_date_iso,note\r\n"
            "1,2/1/26,2026-02-01,ONE,VISIT,DR WHO,,500.00,1,2/10/26,2026-02-10,11,100.00,0.00,400.00,"
            "\"BC,77\",APPEALED,3/1/26,2026-03-01,\"SAID \"\"NEXT WEEK\"\"\"\r\n"
            "1,2/1/26,2026-02-01,ONE,VISIT,DR WHO,,500.00,2,2/20/26,2026-02-20,12,50.00,0.00,350.00,"
            "\"BC,77\",APPEALED,3/1/26,2026-03-01,\"SAID \"\"NEXT WEEK\"\"\"\r\n"
            "2,2/1/26,2026-02-01,TWO,VISIT,DR WHO,,100.00,,,,,,,100.00,,,,,\r\n");
}

}  // namespace
}  // namespace claimpad::testing
