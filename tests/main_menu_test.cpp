// Store opening and the main menu: the box and its shadow, the count line,
// and where every key leads.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "claimpad/steps.h"
#include "console/chain_program.h"
#include "console/error_report.h"
#include "support/flow_fixture.h"

namespace claimpad::testing {
namespace {

// An attribute byte holds the background in its high four bits and the text colour in its low
// four: 0x1F is bright white on blue, 0x40 black on red, and 0x00 black on black, so a shadow cell
// shows solid.
constexpr unsigned char blue = 0x1F;
constexpr unsigned char red = 0x40;
constexpr unsigned char black = 0x00;

const std::string menu_title = "MEDICAL BILLING TRACKER";
const std::string menu_choices = "N/NEW   V/VIEW-EDIT   Q/QUIT";
const std::string menu_more = "C/CHANGE DRIVES   F/FIND   R/REPORTS   S/SEARCH";

// What a cell of the screen holds while the menu waits, with the count line
// "NUMBER OF FILES:  <count>" from row 24, column 55.
Cell menu_screen_cell(int r, int c, const std::string& count) {
  // The box is 5 rows by 66 columns, both ends included.
  const bool in_box = r >= 7 && r <= 11 && c >= 7 && c <= 72;
  // The shadow is the box moved one row down and one column left, so only its left edge (column 6,
  // rows 8 to 12) and its bottom edge (row 12, columns 6 to 71) show beside the box.
  const bool in_shadow = (c == 6 && r >= 8 && r <= 12) || (r == 12 && c >= 6 && c <= 71);
  Cell cell{' ', in_box ? red : in_shadow ? black : blue};
  // Sets the character alone, so a text keeps the colour of the cell under it: red for the three
  // menu lines, blue for the count line. The column test also keeps the index into the text in
  // range.
  auto place = [&](int row, int column, const std::string& text) {
    if (r == row && c >= column && c < column + static_cast<int>(text.size())) {
      cell.character = static_cast<unsigned char>(text[c - column]);
    }
  };
  place(8, 28, menu_title);
  place(9, 26, menu_choices);
  place(10, 16, menu_more);
  // The label with its two blanks is 18 characters, so the count starts in column 55 + 18 = 73.
  place(24, 55, "NUMBER OF FILES:  " + count);
  return cell;
}

class MainMenuTest : public FlowTest {
 protected:
  void expect_menu_screen(const std::string& count) {
    expect_screen([&](int r, int c) { return menu_screen_cell(r, c, count); });
  }

  // Counts over the file numbers 1 to 6, one for each part, so 6 means the whole store is open, 0
  // that it is closed, and a number between shows a store left half open.
  int open_part_files() const {
    int open = 0;
    for (int n = 1; n <= 6; ++n) open += program->files.is_open(n) ? 1 : 0;
    return open;
  }


  // A copy of the screen to compare later: one string for each row, two bytes for each cell, the
  // character and then its attribute. Row r is at index r - 1 and column c starts at byte 2 * (c -
  // 1).
  std::vector<std::string> screen_cells() const {
    std::vector<std::string> rows;
    for (int r = 1; r <= screen_rows; ++r) {
      std::string cells;
      for (int c = 1; c <= screen_columns; ++c) {
        cells += static_cast<char>(screen.cell(r, c).character);
        cells += static_cast<char>(screen.cell(r, c).attribute);
      }
      rows.push_back(cells);
    }
    return rows;
  }
};

TEST_F(MainMenuTest, DriveCTypedAtThePromptOpensTheStoreAndShowsTheMenu) {
  console.type("c");
  const RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
  expect_menu_screen("0");
  // After the count line's line end; the menu colour stays set.
  EXPECT_EQ(screen.cursor_row(), 25);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.attribute(), blue);
  EXPECT_FALSE(screen.cursor_visible());
  EXPECT_EQ(open_part_files(), 6);
  EXPECT_EQ(program->billing_file_count, 0);
  const char* const parts[] = {"PART11.CLM", "PART22.CLM", "PART33.CLM",
                               "PART44.CLM", "PART55.CLM", "PART66.CLM"};
  for (const char* part : parts) {
    EXPECT_TRUE(std::filesystem::exists(folder / "C" / part)) << part;
    // A drive without a store gets its six parts made on opening, each of them empty.
    EXPECT_EQ(file_bytes(std::string("C/") + part), "") << part;
  }
}

// The count is the records the six parts hold. A first part file with a
// partial record no longer rounds to a count: the store is refused at its
// open, before the menu shows anything of it.
TEST_F(MainMenuTest, CountIsTheRecordsOfTheSixPartsAndAPartialRecordIsRefused) {
  struct CountCase {
    std::uintmax_t records;
    std::uintmax_t extra_bytes;  // of the first part file
    const char* shown;           // nullptr: refused
  };
  const CountCase cases[] = {
      {0, 0, "0"},       {1, 0, "1"},       {12, 0, "12"},       {32767, 0, "32767"},
      {0, 46, nullptr},  {1, 7, nullptr},   {12, 46, nullptr},   {32767, 46, nullptr},
  };
  // One choice of drive serves all the cases, as each run() starts the program from its beginning.
  choose_drive('C');
  for (const CountCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.records << " + " << c.extra_bytes);
    set_store_records('C', c.records);
    // A record of the first part is 93 bytes. Twelve records and 46 bytes more make 12 * 93 + 46 =
    // 1162, which lies between 12 and 13 records. With no extra bytes the length is a whole number
    // of records.
    std::filesystem::resize_file(folder / "C" / "PART11.CLM", c.records * 93 + c.extra_bytes);
    const RunResult result = run();
    if (c.shown == nullptr) {
      ASSERT_TRUE(result.failed) << dump();
      EXPECT_EQ(result.failed->number, 21);
      EXPECT_EQ(result.failed->site, ErrorSite::open_random);
      EXPECT_NE(result.failed->notice.find("PART11.CLM is "), std::string::npos);
      EXPECT_EQ(open_part_files(), 0);
      // The checks below need a count: a null shown must not reach them, as a std::string cannot
      // be made from a null pointer.
      continue;
    }
    ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
    expect_menu_screen(c.shown);
    EXPECT_EQ(program->billing_file_count, std::stoi(c.shown));
  }
}

TEST_F(MainMenuTest, TwelveBillingFilesShowInColumns73And74) {
  choose_drive('C');
  set_store_records('C', 12);
  const RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
  EXPECT_EQ(text(24, 55, 18), "NUMBER OF FILES:  ");
  EXPECT_EQ(text(24, 73, 2), "12") << dump();
  EXPECT_EQ(text(24, 75, 6), "      ");
  // 18 cells of label and two digits, columns 55 to 74.
  EXPECT_TRUE(attribute_run(screen, 24, 55, 20, blue));
}

// One record above the largest count that the test of the counts accepts, so the two tests
// together fix the limit from both sides.
TEST_F(MainMenuTest, StoreOfMoreThan32767BillingFilesFails34) {
  choose_drive('C');
  set_store_records('C', 32768);
  const RunResult result = run();
  ASSERT_TRUE(result.failed) << dump();
  EXPECT_EQ(result.failed->number, 34);
}

TEST_F(MainMenuTest, OtherKeysReprintTheCountAndWaitAgain) {
  choose_drive('C');
  set_store_records('C', 12);
  const RunResult first = run();
  ASSERT_TRUE(waiting_in(first, StepKind::main_menu_wait)) << dump();
  // A mark inside the box: a redrawn menu would wipe it.
  screen.set_color(14, 1);
  // Row 9, column 10 is a blank cell of the box, left of the choices, which start in column 26.
  // The menu colour is set again after the mark, so that the count is still printed in blue.
  screen.move_cursor(9, 10);
  screen.print_text("#");
  screen.set_color(15, 9);
  std::vector<std::string> before = screen_cells();

  // The store grows behind the menu's back: every wait counts again.
  // (Length alone: the open checked the parts, the count reads the first.)
  std::filesystem::resize_file(folder / "C" / "PART11.CLM", 13 * 93);
  const int presents = console.presents();
  // Four keys here and the two pressed below make six, hence the seven presents expected after the
  // run.
  console.type("x\r5 ");
  console.press(key_none);
  console.press(key_backspace);
  // Goes on from the step that was waiting. A run() without a step would start anew and draw the
  // whole menu, mark and all.
  const RunResult result = run(*first.waiting_in);
  ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
  EXPECT_EQ(console.presents() - presents, 7) << "one wait per key, and one more";
  EXPECT_EQ(program->billing_file_count, 13);
  // Index 23 is row 24, and byte 2 * 72 is column 73. The four bytes are two cells, so "12"
  // becomes "13" in the expected copy and every other cell, the mark included, must be as before.
  before[23].replace(2 * 72, 4, std::string{'1', char(blue), '3', char(blue)});
  EXPECT_EQ(screen_cells(), before) << dump();
  EXPECT_EQ(open_part_files(), 6);
}

TEST_F(MainMenuTest, QuitKeysCloseTheFilesAndLeaveABlueScreen) {
  const unsigned char keys[] = {'q', 'Q', key_esc};
  choose_drive('C');
  for (unsigned char key : keys) {
    // Set before each run, so that finding it off afterwards shows that this run turned it off.
    screen.set_break_check(1);
    console.press(key);
    const RunResult result = run();
    ASSERT_EQ(result.exit_code, 0) << int{key} << dump();
    for (int r = 1; r <= screen_rows; ++r) {
      EXPECT_EQ(row(r), std::string(80, ' ')) << int{key} << " row " << r;
      EXPECT_TRUE(attribute_run(screen, r, 1, 80, blue)) << int{key} << " row " << r;
    }
    EXPECT_EQ(open_part_files(), 0) << int{key};
    EXPECT_FALSE(screen.break_check()) << int{key};
    EXPECT_EQ(file_bytes("DRIVE.DAT"), "C");
  }
}

TEST_F(MainMenuTest, ChangeDriveThenEscEndsWithThePreviousDriveKept) {
  choose_drive('C');
  console.type("c");
  console.press(key_esc);
  const RunResult result = run();
  ASSERT_EQ(result.exit_code, 0) << dump();
  EXPECT_EQ(file_bytes("DRIVE.DAT"), "C");
  EXPECT_EQ(open_part_files(), 0);
  // The title box over a blue screen; nothing of the menu is left.
  EXPECT_EQ(text(9, 19, 23), "             CLAIMPAD  ") << dump();
  EXPECT_TRUE(attribute_run(screen, 8, 19, 34, red));
  EXPECT_TRUE(attribute_run(screen, 15, 18, 34, black));
  for (int r = 1; r <= screen_rows; ++r) {
    EXPECT_EQ(row(r).find("MEDICAL"), std::string::npos) << dump();
    EXPECT_EQ(row(r).find("NUMBER OF FILES"), std::string::npos) << dump();
  }
  // The menu's box began in row 7 and its shadow lay in row 12 up to column 71. Blue across row 7,
  // and in row 12 right of the title box (columns 53 to 80), shows that both are gone.
  EXPECT_TRUE(attribute_run(screen, 7, 1, 80, blue));
  EXPECT_TRUE(attribute_run(screen, 12, 53, 28, blue));
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST_F(MainMenuTest, ChangeDriveToBOpensTheOtherStore) {
  choose_drive('C');
  set_store_records('C', 3);
  // The first key is for the menu, the second for the drive prompt it leads to. The drive file
  // keeps the key as typed, a small b, while the folder is the capital B. The count of 0 instead
  // of 3 shows that the other store is the one open.
  console.type("Cb");
  const RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
  EXPECT_EQ(file_bytes("DRIVE.DAT"), "b");
  EXPECT_TRUE(std::filesystem::exists(folder / "B" / "PART11.CLM"));
  expect_menu_screen("0");
}

TEST_F(MainMenuTest, DispatchOfEveryMenuKey) {
  struct KeyCase {
    unsigned char key;
    StepKind next;
  };
  const KeyCase cases[] = {
      {'n', StepKind::enter_new_billing_file}, {'N', StepKind::enter_new_billing_file},
      {'v', StepKind::view_billing_file},      {'V', StepKind::view_billing_file},
      {'s', StepKind::show_search_list},       {'S', StepKind::show_search_list},
      {'f', StepKind::show_find},              {'F', StepKind::show_find},
      {'c', StepKind::ask_data_drive},         {'C', StepKind::ask_data_drive},
      {'q', StepKind::quit_program},           {'Q', StepKind::quit_program},
      {key_esc, StepKind::quit_program},       {'x', StepKind::main_menu_wait},
      {key_enter, StepKind::main_menu_wait},   {'7', StepKind::main_menu_wait},
      {key_none, StepKind::main_menu_wait},    {'m', StepKind::main_menu_wait},
  };
  // The steps are run one at a time here, without the drive prompt, so the drive key has to be set
  // by hand.
  program->drive_key = 'C';
  for (const KeyCase& c : cases) {
    // Opened again for each case, because a quit key in the case before has closed the store.
    run_step(*program, {StepKind::open_billing_store});
    console.press(c.key);
    const Step next = run_step(*program, {StepKind::main_menu_wait});
    EXPECT_EQ(next, Step{c.next}) << int{c.key};
    // Only the quit keys close the store here; the change of drive leaves
    // that to the title box, the screens use the open store.
    const bool quits = c.next == StepKind::quit_program;
    EXPECT_EQ(open_part_files(), quits ? 0 : 6) << int{c.key};
  }
}

TEST_F(MainMenuTest, OpeningTheStoreWithNoDriveKeyGoesBackToThePrompt) {
  // The store is opened with a valid drive first, so that the 0 at the end shows the second
  // opening closed the six files, not that they were never open.
  program->drive_key = 'C';
  run_step(*program, {StepKind::open_billing_store});
  ASSERT_EQ(open_part_files(), 6);
  program->drive_key = 'x';
  EXPECT_EQ(run_step(*program, {StepKind::open_billing_store}), Step{StepKind::ask_data_drive});
  EXPECT_EQ(open_part_files(), 0);
}

TEST_F(MainMenuTest, ReportKeyWithoutTallyrunFails16WithTheStoreClosed) {
  choose_drive('C');
  set_store_records('C', 2);
  const RunResult shown = run();
  ASSERT_TRUE(waiting_in(shown, StepKind::main_menu_wait));
  const std::vector<std::string> before = screen_cells();
  console.type("r");
  const RunResult result = run(*shown.waiting_in);
  ASSERT_TRUE(result.failed) << dump();
  EXPECT_EQ(result.failed->number, 16);
  EXPECT_EQ(result.failed->site, ErrorSite::chain_program);
  EXPECT_EQ(open_part_files(), 0);
  EXPECT_EQ(screen_cells(), before) << "the report is printed later, from the cursor";
  // The report then stands after the count line's line end: row 25 from
  // column 1, light grey on black, with the menu above it untouched.
  EXPECT_EQ(screen.cursor_row(), 25);
  EXPECT_EQ(screen.cursor_column(), 1);
  // The test prints the report itself, since the failed run leaves the screen as it was.
  print_error_report(screen, *result.failed);
  EXPECT_EQ(text(25, 1, 40), "Run-time error #16 at address 0000:0610 ") << dump();
  EXPECT_TRUE(attribute_run(screen, 25, 1, 39, 0x07));
  // The report is 39 characters long. Columns 40 to 80, 41 cells, are not printed on and keep the
  // menu's blue.
  EXPECT_TRUE(attribute_run(screen, 25, 40, 41, blue));
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(screen_cells()[r - 1], before[r - 1]) << "row " << r;
}

TEST_F(MainMenuTest, ReportKeyHandsOffToTallyrunWithTheScreenUnchanged) {
  const std::string script = "#!/bin/sh\nexit 0\n";
  const std::vector<unsigned char> bytes(script.begin(), script.end());
  const auto header = make_chain_header(bytes);
  // The program file is the header followed by the script. The header is made from the same bytes,
  // so a change to the script carries over to it.
  write_file("TALLYRUN.CHN", std::string(header.begin(), header.end()) + script);
  choose_drive('C');
  // The hand-off closes the store, so each key gets a full run up to the menu first.
  for (const char* key : {"r", "R"}) {
    const RunResult shown = run();
    ASSERT_TRUE(waiting_in(shown, StepKind::main_menu_wait));
    const std::vector<std::string> before = screen_cells();
    console.type(key);
    const RunResult result = run(*shown.waiting_in);
    ASSERT_TRUE(result.handed_off) << key << ": no hand-off" << dump();
    EXPECT_EQ(result.handed_off->file_name, "TALLYRUN.CHN");
    EXPECT_EQ(open_part_files(), 0) << key;
    EXPECT_EQ(screen_cells(), before) << key;
    EXPECT_EQ(screen.cursor_row(), 25);
    EXPECT_EQ(screen.cursor_column(), 1);
  }
}

}  // namespace
}  // namespace claimpad::testing
