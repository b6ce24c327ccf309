// The follow-up editor: its list, each field typed again where it is
// listed, the refusals, the status chosen with one key, the bar back to the
// view; the view's rows 17-21; and the save from the action bar that keeps
// the follow-up data in the seventh part.

#include <string>

#include "claimpad/steps.h"
#include "store/follow_up.h"
#include "support/flow_fixture.h"

namespace claimpad::testing {
namespace {

constexpr unsigned char normal = 0x1F;
constexpr unsigned char bar = 0x4F;

class FollowUpEditorTest : public FlowTest {
 protected:
  void SetUp() override {
    BillingFile file;
    clear_billing_file(file);
    file.date = "03/05/93";
    file.patient = "JONES";
    file.reason = "CHECKUP";
    file.provider = "DR WHO";
    file.total_charges = 300;
    file.account_number = "ACC-1";
    program->store.open("C:");
    program->store.append_billing_file(file, 0);
    choose_drive('C');
  }
  // From the start of the program to the editor's question, then the keys.
  RunResult run_keys(const std::string& keys) {
    console.type("V1\rf" + keys);
    return run();
  }
  void expect_in(const RunResult& result, StepKind kind) {
    ASSERT_TRUE(waiting_in(result, kind)) << dump();
  }
  const FollowUp& follow_up() const { return program->working.follow_up; }
};

TEST_F(FollowUpEditorTest, FAtTheActionBarListsTheFourFieldsAndAsksWhichOne) {
  const RunResult result = run_keys("");
  expect_in(result, StepKind::edit_follow_up);
  EXPECT_EQ(row(1), padded("1-CLAIM #: " + std::string(20, ' '), 39) + padded("2-STATUS:", 41));
  EXPECT_EQ(row(2), padded("3-FOLLOW-UP DATE:", 80));
  EXPECT_EQ(row(3), padded("4-NOTE:", 80));
  for (int r = 4; r <= 23; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << r;
  EXPECT_EQ(text(24, 1, 79),
            "                             WHICH # DO YOU WANT TO CHANGE?                    ");
  EXPECT_TRUE(attribute_run(screen, 24, 1, 79, bar));
  EXPECT_TRUE(attribute_run(screen, 1, 1, 80, normal));
}

// Each text typed where it is listed, kept in the working copy; the bar
// leads back to the editor or to the view.
TEST_F(FollowUpEditorTest, EachTextIsTypedAtItsLabelAndKept) {
  const struct {
    std::string keys;
    int row;
    int entry_column;
    std::string FollowUp::*value;
    std::string typed;
  } cases[] = {
      {"1", 1, 12, &FollowUp::claim_number, "BCBS-4471-00912"},
      {"1", 1, 12, &FollowUp::claim_number, std::string(20, 'C')},
      {"3", 2, 19, &FollowUp::date, "3/5/27"},
      {"3", 2, 19, &FollowUp::date, "12/31/2026"},
      {"3", 2, 19, &FollowUp::date, ""},
      {"4", 3, 9, &FollowUp::note, "CALLED, THEY WANT THE OPERATIVE REPORT"},
      {"4", 3, 9, &FollowUp::note, "LEE, ANN: SEND EOB"},
      {"4", 3, 9, &FollowUp::note, std::string(60, 'N')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys + " " + c.typed);
    RunResult result = run_keys(c.keys);
    expect_in(result, StepKind::edit_follow_up);
    EXPECT_EQ(screen.cursor_row(), c.row);
    EXPECT_EQ(screen.cursor_column(), c.entry_column);
    result = run_keys(c.keys + c.typed + "\r");
    expect_in(result, StepKind::follow_up_bar);
    EXPECT_EQ(follow_up().*c.value, c.typed);
    EXPECT_EQ(text(24, 1, 66), "                              E/EDIT      M/MENU                  ");
    EXPECT_TRUE(attribute_run(screen, 24, 1, 66, bar));
  }
}

TEST_F(FollowUpEditorTest, TooLongTextsAreRefusedAtTheLabel) {
  const struct {
    std::string keys;
    int row;
    const char* message;
    std::string FollowUp::*value;
  } cases[] = {
      {"1" + std::string(21, 'C') + "\r", 1, "TOO LONG  - PRESS ANY KEY", &FollowUp::claim_number},
      {"4" + std::string(61, 'N') + "\r", 3, "TOO LONG  - PRESS ANY KEY", &FollowUp::note},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message + std::string(" ") + c.keys);
    RunResult result = run_keys(c.keys);
    expect_in(result, StepKind::edit_follow_up);
    EXPECT_EQ(text(c.row, 1, 39), padded(c.message, 39)) << "nothing typed stays beside it";
    EXPECT_EQ(follow_up().*c.value, std::string(c.value == &FollowUp::claim_number ? 20 : c.value == &FollowUp::date ? 10 : 60, ' '))
        << "nothing is kept";
    // A key takes the message away and the label comes back for the entry.
    result = run_keys(c.keys + "x");
    expect_in(result, StepKind::edit_follow_up);
    EXPECT_EQ(text(c.row, 1, 2), c.keys.substr(0, 1) + "-");
    EXPECT_EQ(text(c.row, 1, 80).find("PRESS ANY KEY"), std::string::npos);
  }
}

// A text typed past the end of its row runs over the status beside it and
// onto the rows below; once refused, nothing of it stays and the list reads
// as before.
TEST_F(FollowUpEditorTest, ALongRefusedTextLeavesTheListWhole) {
  const struct {
    std::string keys;
    int row;
    int entry_column;
  } cases[] = {
      {"1" + std::string(100, 'C') + "\r", 1, 12},
      {"4" + std::string(100, 'N') + "\r", 3, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys.substr(0, 1));
    // A status, a date and a note set first, so there is something to hide.
    const std::string set = "24e" "31/2/2027\re" "4SEND EOB\re";
    RunResult result = run_keys(set + c.keys);
    expect_in(result, StepKind::edit_follow_up);
    EXPECT_EQ(text(1, 40, 41), padded("2-STATUS: DENIED", 41)) << dump();
    for (int r = 4; r <= 23; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << r;
    result = run_keys(set + c.keys + "x");
    expect_in(result, StepKind::edit_follow_up);
    EXPECT_EQ(screen.cursor_row(), c.row);
    EXPECT_EQ(screen.cursor_column(), c.entry_column);
    if (c.row != 1) {
      EXPECT_EQ(row(1), padded("1-CLAIM #:", 39) + padded("2-STATUS: DENIED", 41));
    }
    EXPECT_EQ(text(1, 40, 41), padded("2-STATUS: DENIED", 41));
    EXPECT_EQ(row(2), padded("3-FOLLOW-UP DATE: 1/2/2027", 80));
    if (c.row != 3) {
      EXPECT_EQ(row(3), padded("4-NOTE: SEND EOB", 80));
    }
    for (int r = 4; r <= 23; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << r;
    for (int r = 1; r <= 23; ++r) EXPECT_TRUE(attribute_run(screen, r, 1, 80, normal)) << r;
  }
}

// A long date is refused in place, and its echo ran onto the note's row;
// once a date is taken the list reads whole again.
TEST_F(FollowUpEditorTest, TheListIsWholeAfterALongDate) {
  const RunResult result = run_keys("4SEND EOB\re3" + std::string(100, '9') + "\r1/2/2027\r");
  expect_in(result, StepKind::follow_up_bar);
  EXPECT_EQ(follow_up().date, "1/2/2027");
  EXPECT_EQ(row(2), padded("3-FOLLOW-UP DATE: 1/2/2027", 80)) << dump();
  EXPECT_EQ(row(3), padded("4-NOTE: SEND EOB", 80));
  for (int r = 4; r <= 23; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << r;
}

// A date that is no date is refused as every date field refuses it: on the
// message line, and typed again at once; the next date taken clears it.
TEST_F(FollowUpEditorTest, ADateThatIsNoDateIsRefusedOnTheMessageLine) {
  for (const char* typed : {"2/30/2027", "13/1/27", "TOMORROW", "3/5-27", "0/0/0"}) {
    SCOPED_TRACE(typed);
    RunResult result = run_keys(std::string("3") + typed + "\r");
    expect_in(result, StepKind::edit_follow_up);
    EXPECT_EQ(text(25, 1, 79), padded("NOT A DATE - TRY AGAIN", 79));
    EXPECT_TRUE(attribute_run(screen, 25, 1, 79, bar));
    EXPECT_EQ(screen.cursor_row(), 2);
    EXPECT_EQ(screen.cursor_column(), 19) << "typed again from the start of the field";
    EXPECT_EQ(follow_up().date, std::string(10, ' '));
    result = run_keys(std::string("3") + typed + "\r2/28/2027\r");
    expect_in(result, StepKind::follow_up_bar);
    EXPECT_EQ(follow_up().date, "2/28/2027");
    EXPECT_EQ(text(25, 1, 79), std::string(79, ' '));
    EXPECT_TRUE(attribute_run(screen, 25, 1, 79, normal));
  }
}

// The status is one key of seven; any other key leaves the choice standing,
// Enter or Esc keeps what there was.
TEST_F(FollowUpEditorTest, TheStatusIsChosenWithOneKey) {
  RunResult result = run_keys("2");
  expect_in(result, StepKind::edit_follow_up);
  EXPECT_EQ(text(24, 1, 79),
            "    1/NOT SENT  2/SENT  3/PENDING  4/DENIED  5/APPEALED  6/PAID  7/CLOSED      ");
  EXPECT_TRUE(attribute_run(screen, 24, 1, 79, bar));
  const char* const names[] = {"NOT SENT", "SENT", "PENDING", "DENIED",
                               "APPEALED", "PAID", "CLOSED"};
  for (int choice = 1; choice <= 7; ++choice) {
    SCOPED_TRACE(choice);
    result = run_keys("2x0" + std::to_string(choice));
    expect_in(result, StepKind::follow_up_bar);
    EXPECT_EQ(follow_up().status, static_cast<FollowUpStatus>(choice));
    EXPECT_EQ(text(24, 1, 79), padded("                              E/EDIT      M/MENU", 79))
        << "nothing of the choices stays";
    EXPECT_TRUE(attribute_run(screen, 24, 1, 79, bar));
    EXPECT_EQ(text(1, 40, 18), padded("2-STATUS: " + std::string(names[choice - 1]), 18));
  }
  // PAID over CLOSED leaves nothing of the longer name.
  result = run_keys("27eee26");
  expect_in(result, StepKind::follow_up_bar);
  EXPECT_EQ(text(1, 40, 41), padded("2-STATUS: PAID", 41));
  result = run_keys("24e2\r");
  expect_in(result, StepKind::follow_up_bar);
  EXPECT_EQ(follow_up().status, FollowUpStatus::denied) << "Enter keeps the status";
  result = run_keys("2\x1b");
  expect_in(result, StepKind::follow_up_bar);
  EXPECT_EQ(follow_up().status, FollowUpStatus::none);
}

TEST_F(FollowUpEditorTest, OtherKeysChangeNothingAndTheBarLeadsBackToTheView) {
  RunResult result = run_keys("9");
  expect_in(result, StepKind::follow_up_bar);
  EXPECT_FALSE(follow_up_is_set(follow_up()));
  result = run_keys("9x");
  expect_in(result, StepKind::follow_up_bar) ;
  result = run_keys("9e");
  expect_in(result, StepKind::edit_follow_up);
  for (const char* leave : {"m", "M", "\x1b"}) {
    result = run_keys(std::string("9") + leave);
    expect_in(result, StepKind::show_action_bar);
    EXPECT_EQ(text(3, 11, 10), "JONES     ") << "the view again";
    for (int r = 17; r <= 21; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << "no follow-up rows";
  }
}

// Set follow-up data shows on the view's rows 17-21, and M at the action
// bar saves it with the rest of the file.
TEST_F(FollowUpEditorTest, TheViewShowsTheDataOnRows17To21AndMSavesIt) {
  RunResult result = run_keys("1INS-9\re" "25e" "3" "4/1/2027\re" "4CALL MONDAY\rm");
  expect_in(result, StepKind::show_action_bar);
  EXPECT_EQ(row(17), padded("FOLLOW-UP", 80));
  EXPECT_EQ(row(18), padded("CLAIM #:    INS-9", 80));
  EXPECT_EQ(row(19), padded("STATUS:     APPEALED", 80));
  EXPECT_EQ(row(20), padded("NEXT DATE:  4/1/2027", 80));
  EXPECT_EQ(row(21), padded("NOTE:       CALL MONDAY", 80));
  for (int r = 17; r <= 21; ++r) EXPECT_TRUE(attribute_run(screen, r, 1, 80, normal)) << r;
  EXPECT_EQ(text(24, 38, 11), "F/FOLLOW-UP");

  console.type("m");
  result = run({StepKind::show_action_bar});
  expect_in(result, StepKind::main_menu_wait);
  EXPECT_EQ(file_bytes("C/PART77.CLM"),
            padded("INS-9", 20) + "5" + padded("4/1/2027", 10) + padded("CALL MONDAY", 60));

  // Opened again, the file shows what was saved; a status alone shows too.
  console.type("V1\r");
  result = run();
  expect_in(result, StepKind::show_action_bar);
  EXPECT_EQ(row(19), padded("STATUS:     APPEALED", 80));
  EXPECT_EQ(row(18), padded("CLAIM #:    INS-9", 80));
}

TEST_F(FollowUpEditorTest, ADeletedFileLosesItsFollowUpData) {
  RunResult result = run_keys("1INS-9\rmm");
  expect_in(result, StepKind::main_menu_wait);
  console.type("V1\rdy");
  result = run();
  expect_in(result, StepKind::main_menu_wait);
  EXPECT_EQ(file_bytes("C/PART77.CLM"), std::string(91, ' '));
}

}  // namespace
}  // namespace claimpad::testing
