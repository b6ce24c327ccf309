// What is typed, seen on a real terminal: an amount shown without the rest
// of its echo, a name with a comma stored, no key acting while the window is
// too small, a new billing file abandoned without a byte written, and a store
// that another copy holds told on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pty_session.h"

namespace claimpad::e2e {
namespace {

constexpr int dos_blue = 1;

constexpr const char* part_files[] = {"PART11.CLM", "PART22.CLM", "PART33.CLM",
                                      "PART44.CLM", "PART55.CLM", "PART66.CLM"};

class Typing : public ::testing::Test {
 protected:
  void start() {
    SpawnOptions options;
    options.binary = claimpad_binary();
    options.environment = test_environment(folder.path());
    options.folder = folder.path();
    session = std::make_unique<PtySession>(options);
  }

  // Starts on drive C and waits for the main menu with `count` files.
  void start_at_menu(int count) {
    write_file(folder.file("DRIVE.DAT"), "C");
    start();
    wait_for_menu(count);
  }
  void wait_for_menu(int count) {
    ASSERT_TRUE(session->wait_for_text(24, 55, "NUMBER OF FILES:  " + std::to_string(count)))
        << session->dump();
    ASSERT_TRUE(session->wait_until_waiting()) << session->dump();
  }

  static void write_file(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }

  std::string part(int index) const {
    return read_file(drive_folder(folder.path(), 'C') + "/" + part_files[index]).value_or("(none)");
  }
  std::vector<std::string> store() const {
    std::vector<std::string> bytes;
    for (int i = 0; i < 6; ++i) bytes.push_back(part(i));
    return bytes;
  }

  // One billing file typed through the program, ended at line 2.
  void type_one_bill() {
    session->send("N");
    ASSERT_TRUE(session->wait_for_text(24, 65, "FILE #  1")) << session->dump();
    session->send("01/02/93\rSMITH\rCHECKUP\rDR JONES\r1000\rACC1\r02/01/93\r7\r200\r50\r\r");
    wait_for_menu(1);
  }

  TempFolder folder;
  std::unique_ptr<PtySession> session;
};

TEST_F(Typing, AnAmountAtInsurLeavesNothingOfItsEcho) {
  start_at_menu(0);
  session->send("N01/02/93\rSMITH\rCHECKUP\rDR JONES\r1000\rACC1\r02/01/93\r7\r1500.32\r");
  ASSERT_TRUE(session->wait_for_text(7, 31, "  1,500.32")) << session->dump();
  ASSERT_TRUE(session->wait_until_waiting());
  EXPECT_EQ(session->text(7, 41, 2), "  ") << "columns 41 and 42 are blank" << session->dump();
  EXPECT_EQ(session->background(7, 41), dos_blue);
  EXPECT_EQ(session->background(7, 42), dos_blue);
  EXPECT_EQ(session->cursor_row(), 7);
  EXPECT_EQ(session->cursor_column(), 48) << "on to the own payment";
}

TEST_F(Typing, ANameWithACommaIsStored) {
  start_at_menu(0);
  session->send("N01/02/93\rLEE, ANN\rCHECKUP\rDR JONES\r1000\rACC1\r\r");
  wait_for_menu(1);
  EXPECT_EQ(part(0).substr(9, 10), "LEE, ANN  ");
  EXPECT_EQ(session->text(25, 1, 79), std::string(79, ' ')) << "no refusal was shown";
}

// D, then the window shrinks, then y: the question nobody could see is not
// answered, and once the window is large again it still waits.
TEST_F(Typing, NoKeyAnswersAQuestionTheWindowHides) {
  start_at_menu(0);
  type_one_bill();
  const std::vector<std::string> before = store();
  session->send("V1\r");
  ASSERT_TRUE(session->wait_for_text(24, 16, "D/DELETE")) << session->dump();
  session->send("D");
  ASSERT_TRUE(session->wait_for_text(24, 13, "ARE YOU SURE YOU WANT TO DELETE")) << session->dump();
  session->resize(20, 70);
  ASSERT_TRUE(session->wait_for(
      [&] { return session->row_text(1).find("too small") != std::string::npos; }))
      << session->dump();
  const std::size_t bells_from = session->output().size();
  session->send("y");
  ASSERT_TRUE(session->wait_for(
      [&] { return session->output().find('\a', bells_from) != std::string::npos; }))
      << "the bell";
  ASSERT_TRUE(session->wait_until_waiting());
  session->resize(25, 80);
  ASSERT_TRUE(session->wait_for_text(24, 13, "ARE YOU SURE YOU WANT TO DELETE")) << session->dump();
  ASSERT_TRUE(session->wait_until_waiting());
  EXPECT_EQ(session->text(3, 11, 5), "SMITH") << "the same screen" << session->dump();
  EXPECT_EQ(store(), before) << "the file is still in the store";
  session->send("n");
  wait_for_menu(1);
  session->send("Q");
  ASSERT_EQ(session->wait_exit(), 0);
  EXPECT_EQ(store(), before);
  EXPECT_EQ(part(0).substr(9, 5), "SMITH");
}

TEST_F(Typing, EscThenYesInANewFileWritesNoByte) {
  start_at_menu(0);
  type_one_bill();
  const std::vector<std::string> before = store();
  session->send("N03/05/93\rDOE\rX-RAY\rDR WHO\r250\rACC2\r03/06/93\r8\r5");
  ASSERT_TRUE(session->wait_for_text(7, 36, "5")) << session->dump();
  session->send("\x1b");
  ASSERT_TRUE(session->wait_for_text(25, 1, "ABANDON THIS NEW FILE? (Y/N)")) << session->dump();
  EXPECT_EQ(session->background(25, 1), 4) << "white on red";
  EXPECT_EQ(session->foreground(25, 1), 15);
  session->send("y");
  wait_for_menu(1);
  EXPECT_EQ(store(), before) << "not a byte written";
  session->send("Q");
  ASSERT_EQ(session->wait_exit(), 0);
  EXPECT_EQ(store(), before);
}

// Another copy holds the store: the numbered report stays on the screen, and
// once the terminal is given back one line says which drive and folder.
TEST_F(Typing, AStoreInUseIsToldOnStandardError) {
  const std::string drive = drive_folder(folder.path(), 'C');
  std::filesystem::create_directories(drive);
  for (const char* name : part_files) write_file(drive + "/" + name, "");
  write_file(folder.file("DRIVE.DAT"), "C");
  const int held = ::open((drive + "/PART11.CLM").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0) << "the other copy's lock";
  start();
  EXPECT_EQ(session->wait_exit(), 2) << session->dump();
  ::close(held);
  EXPECT_EQ(session->text(1, 1, 35), "Run-time error #21 at address 0000:") << session->dump();
  const std::string line = "claimpad: drive C (" + std::filesystem::path(drive).lexically_normal().string() +
                           ") is in use: another copy of CLAIMPAD holds it\r\n";
  const std::size_t at = session->output().find(line);
  ASSERT_NE(at, std::string::npos) << session->output();
  EXPECT_GT(at, session->output().rfind("\x1b[?25h")) << "after the terminal is given back";
  EXPECT_EQ(session->output().find("run-time error 21:"), std::string::npos)
      << "the system's words only under CLAIMPAD_DEBUG";
}

}  // namespace
}  // namespace claimpad::e2e
