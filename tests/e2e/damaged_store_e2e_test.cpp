// A damaged store met by the real program: an amount too large for single
// precision (only a damaged part file holds one) ends the program with the
// floating-point failure on the console, the terminal given back first.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pty_session.h"

namespace claimpad::e2e {
namespace {

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(DamagedStore, AnAmountBeyondSinglePrecisionIsTheFloatingPointFailure) {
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

  SpawnOptions options;
  options.binary = claimpad_binary();
  options.environment = test_environment(folder.path());
  options.folder = folder.path();
  PtySession session(options);
  ASSERT_TRUE(session.wait_for_text(24, 55, "NUMBER OF FILES:  1")) << session.dump();
  session.send("V");
  ASSERT_TRUE(session.wait_for_text(1, 1, "WHICH FILE :")) << session.dump();
  session.send("1\r");
  ASSERT_EQ(session.wait_exit(), 2) << session.dump();
  EXPECT_NE(session.output().find(" Floating point error.\r\n"), std::string::npos)
      << "the message comes after the terminal is given back, with a line end";
  EXPECT_EQ(terminal_given_back_faults(session), "");
  // The store is as it was: the failure wrote nothing.
  EXPECT_EQ(read_file(drive + "/PART11.CLM"), record);
}

}  // namespace
}  // namespace claimpad::e2e
