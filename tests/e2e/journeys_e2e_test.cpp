// Whole journeys through the real program in a pseudo-terminal: the first
// start on a new drive, a new billing file typed line by line, and the files
// that end up on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <string_view>
#include <vector>

#include "pty_session.h"

namespace claimpad::e2e {
namespace {

constexpr int dos_blue = 1, dos_white = 15;
constexpr const char* menu_title =
    "                     MEDICAL BILLING TRACKER                      ";

constexpr const char* part_files[] = {"PART11.CLM", "PART22.CLM", "PART33.CLM",
                                      "PART44.CLM", "PART55.CLM", "PART66.CLM"};
constexpr std::size_t record_lengths[] = {93, 78, 78, 52, 72, 15};

class Journey : public ::testing::Test {
 protected:
  void SetUp() override {
    SpawnOptions options;
    options.binary = claimpad_binary();
    options.environment = test_environment(folder.path());
    options.folder = folder.path();
    session = std::make_unique<PtySession>(options);
    ASSERT_TRUE(session->wait_for_text(13, 19, "         DATA DRIVE  A/B/C ?")) << session->dump();
  }

  // Chooses drive C at the title box and waits for the empty main menu.
  void choose_drive_c() {
    session->send("C");
    ASSERT_TRUE(session->wait_for_texts({{24, 55, "NUMBER OF FILES:  0"}, {8, 7, menu_title}}))
        << session->dump();
  }

  void expect_menu_with_count(int count) {
    const std::string line = "NUMBER OF FILES:  " + std::to_string(count);
    ASSERT_TRUE(session->wait_for_texts(
        {{24, 55, line + "   "}, {8, 7, menu_title}}))
        << session->dump();
  }

  void quit() {
    session->send("Q");
    ASSERT_EQ(session->wait_exit(), 0) << session->dump();
  }

  std::optional<std::string> part_file(int index) const {
    return read_file(drive_folder(folder.path(), 'C') + "/" + part_files[index]);
  }

  TempFolder folder;
  std::unique_ptr<PtySession> session;
};

TEST_F(Journey, FirstStartOnDriveCCreatesTheStore) {
  choose_drive_c();
  expect_menu_with_count(0);
  EXPECT_EQ(session->text(9, 7, 66),
            "                   N/NEW   V/VIEW-EDIT   Q/QUIT                   ");
  quit();
  EXPECT_EQ(read_file(folder.file("DRIVE.DAT")), "C");
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(part_files[i]);
    struct stat info {};
    ASSERT_EQ(stat((drive_folder(folder.path(), 'C') + "/" + part_files[i]).c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "medical data is private";
  }
  // The quit screen: all blue, and the terminal given back.
  EXPECT_EQ(session->background(12, 40), dos_blue);
  EXPECT_TRUE(session->cursor_visible());
  EXPECT_TRUE(session->pen_is_default());
  EXPECT_EQ(terminal_given_back_faults(*session), "");
}

// The bills live in the user's data home: started from another folder, the
// program asks for the drive once, and drive C shows the same bills.
TEST_F(Journey, AnotherFolderFindsTheSameBillsOnTheSameDrive) {
  choose_drive_c();
  session->send("N");
  ASSERT_TRUE(session->wait_for_text(24, 65, "FILE #  1")) << session->dump();
  session->send("01/02/93\rSMITH\rCHECKUP\rDR JONES\r1000\rACC123\r\r");
  expect_menu_with_count(1);
  quit();

  const std::string elsewhere = folder.file("elsewhere");
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  SpawnOptions options;
  options.binary = claimpad_binary();
  options.environment = test_environment(folder.path());
  options.folder = elsewhere;
  session = std::make_unique<PtySession>(options);
  ASSERT_TRUE(session->wait_for_text(13, 19, "         DATA DRIVE  A/B/C ?")) << session->dump();
  session->send("C");
  expect_menu_with_count(1);
  quit();
  EXPECT_EQ(read_file(elsewhere + "/DRIVE.DAT"), "C") << "each folder remembers its drive";
}

// A Ctrl-C typed together with the key that opens the search list is
// waiting when the list starts to draw: the program ends in order before
// the list's first character, and the terminal shows the model as it was.
TEST_F(Journey, ACtrlCWaitingWhenTheSearchListDrawsEndsTheProgramFirst) {
  choose_drive_c();
  session->send("S\x03");
  ASSERT_EQ(session->wait_exit(), 0) << session->dump();
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(session->row_text(row).find("FILE  DATE"), std::string::npos) << session->dump();
  }
  EXPECT_EQ(terminal_given_back_faults(*session), "");
}

// The screen just before the third payment date is typed, cell by cell.
TEST_F(Journey, NewBillingFileOfTwoPaymentLines) {
  choose_drive_c();
  session->send("N");
  ASSERT_TRUE(session->wait_for_text(24, 65, "FILE #  1")) << session->dump();
  session->send("01/02/93\rSMITH\rCHECKUP\rDR JONES\r1000\rACC123\r");
  session->send("02/01/93\r1234\r200\r50\r");
  session->send("03/01/93\r99\r100\r25.5\r");

  // Each text at the column the screens put it, the rest blank.
  std::vector<std::string> expected(25, std::string(80, ' '));
  auto put = [&expected](int row, int column, std::string_view text) {
    expected[row - 1].replace(column - 1, text.size(), text);
  };
  put(1, 1, "DATE      PATIENT     REASON                 PROVIDER             TOTAL CHARGES");
  put(3, 1, "01/02/93");
  put(3, 11, "SMITH");
  put(3, 23, "CHECKUP");
  put(3, 46, "DR JONES");
  put(3, 68, "$  1,000.00");
  put(5, 1, "   DATE          CHECK #          INSUR      OUR PYT        BALANCE");
  put(6, 1, std::string(80, '='));
  for (int line = 1; line <= 9; ++line) put(6 + line, 1, std::to_string(line) + ".");
  put(7, 4, "02/01/93");
  put(7, 19, "1234");
  put(7, 31, "    200.00");
  put(7, 43, "     50.00");
  put(7, 57, "    750.00");
  put(8, 4, "03/01/93");
  put(8, 19, "99");
  put(8, 31, "    100.00");
  put(8, 43, "     25.50");
  put(8, 57, "    624.50");
  put(24, 19, "ACCOUNT #:");
  put(24, 30, "ACC123");
  put(24, 65, "FILE # ");
  put(24, 73, "1");
  // The whole screen, once the last amount typed has its balance and the
  // cursor waits for the next date.
  ASSERT_TRUE(session->wait_for([&] {
    for (int row = 1; row <= 25; ++row) {
      if (session->row_text(row) != expected[row - 1]) return false;
    }
    return session->cursor_row() == 9 && session->cursor_column() == 4;
  })) << session->dump();
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(session->row_text(row), expected[row - 1]) << "row " << row << session->dump();
  }
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(session->background(row, column), dos_blue) << row << "," << column;
      ASSERT_EQ(session->foreground(row, column), dos_white) << row << "," << column;
    }
  }
  EXPECT_TRUE(session->cursor_visible()) << "the date of line 3 is asked";
  EXPECT_EQ(session->cursor_row(), 9);
  EXPECT_EQ(session->cursor_column(), 4);

  session->send("\r");  // an empty date ends the entry and stores the file
  expect_menu_with_count(1);
  quit();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(part_file(i).value_or("missing").size(), record_lengths[i]) << part_files[i];
  }
  EXPECT_NE(part_file(0).value_or("").find("SMITH"), std::string::npos);
}

// The report key hands the terminal to the report program as the model has
// it: the normal modes back, the main menu still on the screen, and the pen
// and the cursor where the model has them, so what the report program prints
// lands at the model's cursor in the model's colour.
TEST_F(Journey, TheReportProgramGetsTheTerminalAsTheModelHasIt) {
  {
    std::ofstream script(folder.file("tallyrun"));
    script << "#!/bin/sh\n"
              "stty -g > handed.modes\n"
              "printf '%s %s\\n' \"$CLAIMPAD_CURSOR\" \"$CLAIMPAD_ATTRIBUTE\" > handed.state\n"
              "printf 'R'\n";
  }
  const std::string wrap = claimpad_wrap_binary() + " " + folder.file("tallyrun") + " " +
                           folder.file("TALLYRUN.CHN");
  ASSERT_EQ(std::system(wrap.c_str()), 0) << wrap;
  choose_drive_c();
  const std::string menu_row = session->text(8, 7, 66);
  session->send("R");
  ASSERT_EQ(session->wait_exit(), 0) << session->dump();

  const std::optional<std::string> state = read_file(folder.file("handed.state"));
  ASSERT_TRUE(state.has_value()) << "the report program ran";
  int row = 0, column = 0, attribute = -1;
  ASSERT_EQ(std::sscanf(state->c_str(), "%d,%d %d", &row, &column, &attribute), 3) << *state;
  EXPECT_EQ(session->text(row, column, 1), "R") << session->dump();
  EXPECT_EQ(session->foreground(row, column), attribute & 15);
  EXPECT_EQ(session->background(row, column), (attribute >> 4) & 7);
  EXPECT_EQ(session->blink(row, column), (attribute & 0x80) != 0);
  EXPECT_EQ(session->text(8, 7, 66), menu_row) << "the screen stays";
  EXPECT_EQ(session->text(24, 55, 19), "NUMBER OF FILES:  0");

  const termios before = session->modes_at_start();
  const termios handed = session->modes_now();
  EXPECT_EQ(handed.c_iflag, before.c_iflag);
  EXPECT_EQ(handed.c_oflag, before.c_oflag);
  EXPECT_EQ(handed.c_lflag, before.c_lflag);
  EXPECT_EQ(handed.c_cflag, before.c_cflag);
  EXPECT_NE(read_file(folder.file("handed.modes")).value_or(""), "");
  const std::string& out = session->output();
  EXPECT_GT(out.rfind("\x1b[?7h"), out.rfind("\x1b[?7l")) << "auto-wrap back on";
}

double double_at(const std::string& bytes, std::size_t offset) {
  double value = 0;
  if (offset + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// Two billing files typed in, the second found in the search list, one of
// its payments changed and saved; the first stays as it was.
TEST_F(Journey, FindTheSecondInTheSearchListChangeAPaymentAndSave) {
  choose_drive_c();
  session->send("N");
  ASSERT_TRUE(session->wait_for_text(24, 65, "FILE #  1")) << session->dump();
  session->send("01/02/93\rSMITH\rCHECKUP\rDR JONES\r1000\rACC1\r02/01/93\r11\r200\r50\r\r");
  expect_menu_with_count(1);
  session->send("N");
  ASSERT_TRUE(session->wait_for_text(24, 65, "FILE #  2")) << session->dump();
  session->send("04/04/94\rJONES\rXRAY\rDR WHO\r500\rACC2\r05/05/94\r22\r100\r0\r\r");
  expect_menu_with_count(2);

  session->send("S");
  std::string rule;  // 73 cells of code 205, shown as U+2550
  for (int i = 0; i < 73; ++i) rule += "\u2550";
  ASSERT_TRUE(session->wait_for_texts({
      {24, 20, "ENTER FILE # OR <RETURN> FOR MENU:"},
      {1, 1, "FILE  DATE       PATIENT     REASON                PROVIDER"},
      {2, 1, rule + " "},
      {3, 1, "#1"},
      {3, 18, "SMITH"},
      {4, 1, "#2"},
      {4, 7, "04/04/94"},
      {4, 18, "JONES"},
      {4, 30, "XRAY"},
      {4, 52, "DR WHO"},
  })) << session->dump();
  EXPECT_EQ(session->background(24, 20), 4) << "the prompt is white on red";

  session->send("2\r");
  ASSERT_TRUE(session->wait_for_texts({
      {24, 16, "D/DELETE    E/EDIT    F/FOLLOW-UP    M/MAIN MENU"},
      {3, 11, "JONES"},
      {3, 68, "$    500.00"},
      {7, 31, "    100.00        0.00        400.00"},
  })) << session->dump();

  session->send("E");
  ASSERT_TRUE(session->wait_for_text(24, 1, " # TO EDIT/ADD  P/PERSONAL DATA  M/MENU:")) << session->dump();
  session->send("1\r05/05/94\r22\r150\r25\r");
  ASSERT_TRUE(session->wait_for_texts({
      {24, 16, "D/DELETE    E/EDIT    F/FOLLOW-UP    M/MAIN MENU"},
      {7, 31, "    150.00       25.00        325.00"},
  })) << session->dump();

  session->send("M");
  expect_menu_with_count(2);
  quit();

  const std::string part11 = part_file(0).value_or("");
  ASSERT_EQ(part11.size(), 2 * record_lengths[0]);
  EXPECT_EQ(part11.substr(9, 5), "SMITH");
  EXPECT_EQ(double_at(part11, 77), 200.0) << "the first file is untouched";
  EXPECT_EQ(double_at(part11, 85), 50.0);
  EXPECT_EQ(part11.substr(93 + 9, 5), "JONES");
  EXPECT_EQ(double_at(part11, 93 + 59), 500.0);
  EXPECT_EQ(double_at(part11, 93 + 77), 150.0) << "the changed insurance payment";
  EXPECT_EQ(double_at(part11, 93 + 85), 25.0) << "the changed own payment";
  const std::string part55 = part_file(4).value_or("");
  ASSERT_EQ(part55.size(), 2 * record_lengths[4]);
  EXPECT_EQ(part55.substr(72, 2), "22");
  for (int i = 1; i < 6; ++i) {
    EXPECT_EQ(part_file(i).value_or("").size(), 2 * record_lengths[i]) << part_files[i];
  }
}

}  // namespace
}  // namespace claimpad::e2e
