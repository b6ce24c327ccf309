// Chasing a bill, as a user does it in the real program in a
// pseudo-terminal: F finds the bill by the provider's name, the match opens
// in the view, F at the action bar sets a follow-up date, M saves it into
// the seventh part; then the reports' worklist (today from CLAIMPAD_TODAY)
// lists the bill as due, and the summary counts it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "hand_made_parts.h"
#include "pty_session.h"

namespace claimpad::e2e {
namespace {

class ChasingABill : public ::testing::Test {
 protected:
  void SetUp() override {
    write_bytes(folder.file("DRIVE.DAT"), "C");
    drive = drive_folder(folder.path(), 'C');
    std::filesystem::create_directories(drive);
    // Two open billing files; the second's provider is the one the letter
    // names. No seventh part yet.
    const std::string parts[] = {
        first_record("02/01/26", "SMITH", "DR WHO", 300, "", 0, 0) +
            first_record("02/01/26", "DOE", "DR  Jones", 500, "", 0, 0),
        blank_lines(6), blank_lines(6), blank_lines(4), std::string(144, ' '),
        std::string(30, ' ')};
    for (int i = 0; i < 6; ++i) write_bytes(drive + "/" + part_names[i], parts[i]);
    std::filesystem::copy_file(TALLYRUN_CHN_FILE, folder.file("TALLYRUN.CHN"));
    ASSERT_EQ(chmod(folder.file("TALLYRUN.CHN").c_str(), 0700), 0);
  }

  SpawnOptions options() const {
    SpawnOptions spawn;
    spawn.binary = claimpad_binary();
    spawn.environment = test_environment(folder.path());
    spawn.environment.push_back("CLAIMPAD_TODAY=2026-03-05");
    spawn.folder = folder.path();
    return spawn;
  }

  TempFolder folder;
  std::string drive;
};

TEST_F(ChasingABill, FindItSetAFollowUpDateAndSeeItOnTheWorklist) {
  PtySession session(options());
  ASSERT_TRUE(session.wait_for_text(10, 16, "C/CHANGE DRIVES   F/FIND   R/REPORTS   S/SEARCH"))
      << session.dump();

  session.send("F");
  ASSERT_TRUE(session.wait_for_text(1, 1, "FIND: ")) << session.dump();
  session.send("JONES\r");
  ASSERT_TRUE(session.wait_for_texts({
      {1, 1, "FILE  DATE       PATIENT     PROVIDER                 BALANCE  MATCHED"},
      {3, 1, "#2    02/01/26   DOE         DR  Jones                  500.00  PROVIDER"},
      {24, 20, "ENTER FILE # OR <RETURN> FOR MENU:"},
  })) << session.dump();
  EXPECT_EQ(session.text(4, 1, 20), std::string(20, ' ')) << "one match";

  session.send("2\r");
  ASSERT_TRUE(session.wait_for_texts({
      {3, 11, "DOE"},
      {24, 16, "D/DELETE    E/EDIT    F/FOLLOW-UP    M/MAIN MENU"},
  })) << session.dump();

  session.send("F");
  ASSERT_TRUE(session.wait_for_text(24, 30, "WHICH # DO YOU WANT TO CHANGE?")) << session.dump();
  session.send("3");
  ASSERT_TRUE(session.wait_until_waiting()) << session.dump();
  session.send("3/1/2026\r");
  ASSERT_TRUE(session.wait_for_text(24, 31, "E/EDIT      M/MENU")) << session.dump();
  session.send("M");
  ASSERT_TRUE(session.wait_for_texts({
      {20, 1, "NEXT DATE:  3/1/2026"},
      {24, 16, "D/DELETE    E/EDIT    F/FOLLOW-UP    M/MAIN MENU"},
  })) << session.dump();
  session.send("M");
  ASSERT_TRUE(session.wait_for_text(24, 55, "NUMBER OF FILES:  2")) << session.dump();
  ASSERT_TRUE(session.wait_for_file(
      drive + "/PART77.CLM",
      std::string(91, ' ') + std::string(21, ' ') + text("3/1/2026", 10) + std::string(60, ' ')))
      << "made at full length with the saved record";

  session.send("R");
  ASSERT_TRUE(session.wait_for_text(15, 10, "DUE FOR FOLLOW-UP                            1"))
      << session.dump();
  session.send("W");
  ASSERT_TRUE(session.wait_for_texts({
      {1, 1, " REPORTS - WORKLIST, 1 DUE FOR FOLLOW-UP"},
      {3, 1, "    2 DOE        DR  Jones                               500.00 3/1/2026       4"},
      {4, 1, "    1 SMITH      DR WHO                                  300.00               32"},
  })) << session.dump();
  session.send("\x1b");
  ASSERT_TRUE(session.wait_for_text(24, 55, "NUMBER OF FILES:  2")) << session.dump();
  session.send("Q");
  ASSERT_EQ(session.wait_exit(), 0) << session.dump();
}

}  // namespace
}  // namespace claimpad::e2e
