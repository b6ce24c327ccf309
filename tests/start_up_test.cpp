// Start-up: DRIVE.DAT, the title box with the data-drive prompt, and the
// keys typed there.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "claimpad/steps.h"
#include "support/flow_fixture.h"

namespace claimpad::testing {
namespace {

using namespace std::string_literals;

constexpr unsigned char blue = 0x1F;
constexpr unsigned char red = 0x40;
constexpr unsigned char black = 0x00;

// The lines of the title box, rows 9 to 13 from column 19.
const char* const title_lines[] = {
    "             CLAIMPAD  ",
    "     BY CLAIMPAD DEVELOPERS",
    "            VERSION 3.21    ",
    "        COPYRIGHT (C) 2026     ",
    "         DATA DRIVE  A/B/C ?  ",
};

// What a cell of the screen holds while the title box waits for the key.
Cell title_screen_cell(int r, int c) {
  const bool in_box = r >= 8 && r <= 14 && c >= 19 && c <= 52;
  const bool in_shadow = r >= 9 && r <= 15 && c >= 18 && c <= 51;
  Cell cell{' ', in_box ? red : in_shadow ? black : blue};
  if (in_box && r >= 9 && r <= 13) {
    const std::string line = title_lines[r - 9];
    const int offset = c - 19;
    if (offset < static_cast<int>(line.size())) cell.character = static_cast<unsigned char>(line[offset]);
  }
  return cell;
}

class StartUpTest : public FlowTest {
 protected:
  // The title box waiting for the key, cell by cell.
  void expect_title_screen() { expect_screen(title_screen_cell); }

  bool any_part_file_open() const {
    for (int n = 1; n <= 6; ++n) {
      if (program->files.is_open(n)) return true;
    }
    return false;
  }
};

TEST_F(StartUpTest, WithoutDriveDatTheTitleBoxAsksForTheDrive) {
  const RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::ask_data_drive)) << dump();
  expect_title_screen();
  // The lines left to this system: their lengths are fixed.
  EXPECT_EQ(std::string(title_lines[1]).size(), 27u);
  EXPECT_EQ(std::string(title_lines[3]).size(), 31u);
  // The window is the whole screen again, which homed the cursor; the
  // colour stays that of the box.
  EXPECT_EQ(screen.window().top, 1);
  EXPECT_EQ(screen.window().left, 1);
  EXPECT_EQ(screen.window().bottom, 25);
  EXPECT_EQ(screen.window().right, 80);
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.attribute(), red);
  EXPECT_FALSE(screen.cursor_visible());
  // The missing DRIVE.DAT was created empty; no part file was opened.
  EXPECT_TRUE(std::filesystem::exists(folder / "DRIVE.DAT"));
  EXPECT_EQ(file_bytes("DRIVE.DAT"), "");
  EXPECT_FALSE(std::filesystem::exists(folder / "A"));
  EXPECT_FALSE(std::filesystem::exists(folder / "B"));
  EXPECT_FALSE(std::filesystem::exists(folder / "C"));
}

TEST_F(StartUpTest, EscAtThePromptEndsWithTheBoxLeftAndNothingStored) {
  console.press(key_esc);
  const RunResult result = run();
  ASSERT_EQ(result.exit_code, 0) << dump();
  expect_title_screen();
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(file_bytes("DRIVE.DAT"), "");
  EXPECT_FALSE(any_part_file_open());
}

TEST_F(StartUpTest, KeyThatIsNoDriveIsStoredAndTheBoxComesBack) {
  struct KeyCase {
    unsigned char key;
    std::string stored;
  };
  const KeyCase cases[] = {{'x', "x"},         {'1', "1"},           {key_enter, "\r"},
                           {key_none, "\0"s},   {'d', "d"},           {key_backspace, "\b"},
                           {'\t', "\t"},        {0xCD, "\xCD"}};
  for (const KeyCase& c : cases) {
    console.press(c.key);
    const RunResult result = run();
    ASSERT_TRUE(waiting_in(result, StepKind::ask_data_drive)) << int{c.key} << dump();
    EXPECT_EQ(file_bytes("DRIVE.DAT"), c.stored) << int{c.key};
    expect_title_screen();
    EXPECT_FALSE(any_part_file_open());
  }
  // The stored key is no drive, so the next start asks again.
  const RunResult restart = run();
  EXPECT_TRUE(waiting_in(restart, StepKind::ask_data_drive)) << dump();
  expect_title_screen();
}

TEST_F(StartUpTest, DriveLetterAtThePromptIsStoredAndOpensThatDrive) {
  struct DriveCase {
    char key;
    const char* folder;
  };
  const DriveCase cases[] = {{'a', "A"}, {'A', "A"}, {'b', "B"}, {'B', "B"}, {'c', "C"}, {'C', "C"}};
  for (const DriveCase& c : cases) {
    std::filesystem::remove(folder / "DRIVE.DAT");
    console.type(std::string(1, c.key));
    const RunResult result = run();
    ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << c.key << dump();
    EXPECT_EQ(file_bytes("DRIVE.DAT"), std::string(1, c.key));
    EXPECT_EQ(program->drive_key, c.key);
    EXPECT_TRUE(std::filesystem::exists(folder / c.folder / "PART11.CLM")) << c.key;
    EXPECT_TRUE(std::filesystem::exists(folder / c.folder / "PART66.CLM")) << c.key;
    EXPECT_EQ(text(8, 28, 23), "MEDICAL BILLING TRACKER") << dump();
    EXPECT_EQ(text(24, 55, 19), "NUMBER OF FILES:  0") << dump();
    EXPECT_FALSE(screen.cursor_visible());
  }
}

TEST_F(StartUpTest, RememberedDriveSkipsTheTitleBox) {
  choose_drive('b');
  const RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
  EXPECT_TRUE(std::filesystem::exists(folder / "B" / "PART11.CLM"));
  EXPECT_FALSE(std::filesystem::exists(folder / "C"));
  EXPECT_EQ(file_bytes("DRIVE.DAT"), "b");
  EXPECT_EQ(text(8, 28, 23), "MEDICAL BILLING TRACKER") << dump();
  EXPECT_EQ(row(9).find("CLAIMPAD"), std::string::npos) << dump();
}

TEST_F(StartUpTest, LongerDriveDatKeepsItsLengthAndOnlyByteZeroCounts) {
  // "C" after a byte that is no drive: only byte 0 is read.
  write_file("DRIVE.DAT", "zCLONGER");
  console.type("a");
  const RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
  EXPECT_EQ(file_bytes("DRIVE.DAT"), "aCLONGER");
  EXPECT_TRUE(std::filesystem::exists(folder / "A" / "PART11.CLM"));

  write_file("DRIVE.DAT", "b\nrest");
  const RunResult remembered = run();
  ASSERT_TRUE(waiting_in(remembered, StepKind::main_menu_wait)) << dump();
  EXPECT_TRUE(std::filesystem::exists(folder / "B" / "PART11.CLM"));
  EXPECT_EQ(file_bytes("DRIVE.DAT"), "b\nrest");
}

TEST_F(StartUpTest, DriveDatThatCannotBeOpenedFails21OnAClearedScreen) {
  std::filesystem::create_directory(folder / "DRIVE.DAT");
  // Whatever was on the screen goes: the start-up clears it first.
  screen.set_color(14, 2);
  screen.print_text("left over");
  screen.set_color(7, 0);
  const RunResult result = run();
  ASSERT_TRUE(result.failed) << dump();
  EXPECT_EQ(result.failed->number, 21);
  EXPECT_EQ(result.failed->site, ErrorSite::read_drive_file);
  for (int r = 1; r <= screen_rows; ++r) {
    EXPECT_EQ(row(r), std::string(80, ' ')) << r << dump();
    EXPECT_TRUE(attribute_run(screen, r, 1, 80, 0x07)) << r;
  }
}

TEST_F(StartUpTest, ChangeDriveKeyDrawsTheWholeTitleBoxOverTheMenuWithTheStoreClosed) {
  choose_drive('C');
  set_store_records('C', 4);
  console.type("c");
  const RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::ask_data_drive)) << dump();
  // Not a cell of the menu or its count line is left.
  expect_title_screen();
  EXPECT_FALSE(any_part_file_open()) << "closed before the box was drawn";
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_FALSE(screen.cursor_visible());
  EXPECT_EQ(file_bytes("DRIVE.DAT"), "C") << "nothing is stored before a key";
}

// A drive whose folder cannot hold the part files: the file "C" stands where
// the folder would be.
TEST_F(StartUpTest, DriveThatCannotBeOpenedFails21WhetherRememberedOrTyped) {
  write_file("C", "not a folder");

  // Remembered: the failure comes at once, before anything is drawn, and
  // again at every start.
  choose_drive('C');
  for (int start = 1; start <= 2; ++start) {
    screen.set_color(7, 0);
    const RunResult result = run();
    ASSERT_TRUE(result.failed) << start << dump();
    EXPECT_EQ(result.failed->number, 21) << start;
    EXPECT_EQ(result.failed->site, ErrorSite::open_random) << start;
    for (int r = 1; r <= screen_rows; ++r) {
      EXPECT_EQ(row(r), std::string(80, ' ')) << start << " row " << r << dump();
      EXPECT_TRUE(attribute_run(screen, r, 1, 80, 0x07)) << start << " row " << r;
    }
    EXPECT_EQ(file_bytes("DRIVE.DAT"), "C");
    program->files.close_file(0);
  }

  // Typed at the prompt: stored first, then the open fails on the blue screen.
  write_file("DRIVE.DAT", "");
  screen.set_color(7, 0);
  console.type("c");
  const RunResult typed = run();
  ASSERT_TRUE(typed.failed) << dump();
  EXPECT_EQ(typed.failed->number, 21);
  EXPECT_EQ(file_bytes("DRIVE.DAT"), "c");
  for (int r = 1; r <= screen_rows; ++r) {
    EXPECT_TRUE(attribute_run(screen, r, 1, 80, blue)) << "row " << r << dump();
  }
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 1);
}

// Medical data is private, and no second copy of the program may use the
// data-drive file at the same time.
TEST_F(StartUpTest, DriveDatIsCreatedOwnerOnlyAndUsedExclusively) {
  const RunResult first = run();
  ASSERT_TRUE(waiting_in(first, StepKind::ask_data_drive)) << dump();
  const auto rights = std::filesystem::status(folder / "DRIVE.DAT").permissions();
  EXPECT_EQ(rights & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // Held by another user of the file: the start-up read and the prompt's
  // write are both refused.
  const int other = ::open((folder / "DRIVE.DAT").c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  const RunResult at_start = run();
  ASSERT_TRUE(at_start.failed) << dump();
  EXPECT_EQ(at_start.failed->number, 21);
  EXPECT_EQ(at_start.failed->site, ErrorSite::read_drive_file);

  console.type("c");
  const RunResult at_prompt = run({StepKind::ask_data_drive});
  ASSERT_TRUE(at_prompt.failed) << dump();
  EXPECT_EQ(at_prompt.failed->number, 21);
  EXPECT_EQ(at_prompt.failed->site, ErrorSite::write_drive_file);
  ::close(other);
  EXPECT_EQ(file_bytes("DRIVE.DAT"), "");
}

}  // namespace
}  // namespace claimpad::testing
