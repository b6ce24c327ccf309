// A damaged store met by the real program: a bill with an amount too large
// for single precision (only a damaged part file holds one) is marked in the
// search list and in the view, and leaving the view writes it back as it
// was; parts that disagree end the program with failure 21 at the open and
// a line on standard error that names the part.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "hand_made_parts.h"
#include "pty_session.h"

namespace claimpad::e2e {
namespace {

TEST(DamagedStore, ABillWithAnAmountBeyondSinglePrecisionIsMarkedAndKept) {
  TempFolder folder;
  write_bytes(folder.file("DRIVE.DAT"), "C");
  const std::string drive = drive_folder(folder.path(), 'C');
  std::filesystem::create_directories(drive);
  // Record 1 of the first part file: texts, then total charges of 1E300.
  std::string record(93, ' ');
  const double huge = 1e300;
  record.replace(59, 8, reinterpret_cast<const char*>(&huge), 8);
  record.replace(77, 16, std::string(16, '\0'));
  write_bytes(drive + "/PART11.CLM", record);
  // The other parts hold one record too, so the store opens.
  const char* const others[] = {"PART22.CLM", "PART33.CLM", "PART44.CLM", "PART55.CLM",
                                "PART66.CLM"};
  const std::size_t other_lengths[] = {78, 78, 52, 72, 15};
  for (int i = 0; i < 5; ++i) {
    write_bytes(drive + "/" + others[i], std::string(other_lengths[i], ' '));
  }

  SpawnOptions options;
  options.binary = claimpad_binary();
  options.environment = test_environment(folder.path());
  options.folder = folder.path();
  PtySession session(options);
  ASSERT_TRUE(session.wait_for_text(24, 55, "NUMBER OF FILES:  1")) << session.dump();
  session.send("S");
  ASSERT_TRUE(session.wait_for_text(24, 20, "ENTER FILE #")) << session.dump();
  ASSERT_TRUE(session.wait_for_text(3, 73, "DAMAGED")) << session.dump();
  EXPECT_EQ(session.background(3, 73), 4) << "the bars' red";
  session.send("1\r");
  ASSERT_TRUE(session.wait_for_text(24, 16, "D/DELETE    E/EDIT    F/FOLLOW-UP    M/MAIN MENU")) << session.dump();
  ASSERT_TRUE(session.wait_for_text(3, 68, "    DAMAGED")) << session.dump();
  EXPECT_EQ(session.background(3, 72), 4);
  session.send("M");
  ASSERT_TRUE(session.wait_for_text(24, 55, "NUMBER OF FILES:  1")) << session.dump();
  session.send("Q");
  ASSERT_EQ(session.wait_exit(), 0) << session.dump();
  EXPECT_EQ(session.output().find("Floating point error"), std::string::npos);
  EXPECT_EQ(terminal_given_back_faults(session), "");
  // The save wrote the damaged amount back as it was stored.
  EXPECT_EQ(read_file(drive + "/PART11.CLM"), record);
}

// A first part file 47 bytes longer than its three records would count a
// fourth billing file that does not exist; the program refuses the store
// before the menu, writes nothing, and says why once the terminal is back.
TEST(DamagedStore, PartsThatDisagreeEndWith21AndALineNamingThePart) {
  TempFolder folder;
  write_bytes(folder.file("DRIVE.DAT"), "C");
  const std::string drive = drive_folder(folder.path(), 'C');
  std::filesystem::create_directories(drive);
  const char* const parts[] = {"PART11.CLM", "PART22.CLM", "PART33.CLM",
                               "PART44.CLM", "PART55.CLM", "PART66.CLM"};
  const std::size_t lengths[] = {93, 78, 78, 52, 72, 15};
  for (int i = 0; i < 6; ++i) {
    write_bytes(drive + "/" + parts[i], std::string(3 * lengths[i] + (i == 0 ? 47 : 0), ' '));
  }

  SpawnOptions options;
  options.binary = claimpad_binary();
  options.environment = test_environment(folder.path());
  options.folder = folder.path();
  PtySession session(options);
  ASSERT_EQ(session.wait_exit(), 2) << session.dump();
  EXPECT_NE(session.output().find("Run-time error #21 at address 0000:0310"), std::string::npos)
      << session.dump();
  const std::string line =
      "claimpad: store refused: the parts disagree: " + drive +
      "/PART11.CLM is 326 bytes (3 records of 93 and 47 bytes more) while the other parts hold 3 "
      "records; claimpad --check C tells more\r\n";
  const std::size_t told = session.output().find(line);
  ASSERT_NE(told, std::string::npos) << session.output();
  EXPECT_EQ(session.output().find('\x1b', told), std::string::npos) << "after the terminal is back";
  EXPECT_EQ(session.output().find("NUMBER OF FILES"), std::string::npos) << "no menu";
  EXPECT_EQ(terminal_given_back_faults(session), "");
  EXPECT_EQ(read_file(drive + "/PART11.CLM")->size(), 326u);
  EXPECT_FALSE(read_file(drive + "/PARTS.JNL").has_value());
}

}  // namespace
}  // namespace claimpad::e2e
