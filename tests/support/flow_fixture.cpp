/*
 * Sets up and drives a whole program in a fresh temporary folder, on real files and a scripted
 * console. The constructor makes that folder current before it builds the program, and run() hands
 * control to run_program and folds the ways it can stop into a RunResult. The file helpers work
 * under the same folder, while expect_screen reads the screen that the fixture shares with the
 * program.
 */
#include "support/flow_fixture.h"

#include <unistd.h>

#include <ios>

#include "store/billing_layout.h"
#include "support/temporary_folder.h"

namespace claimpad::testing {

FlowTest::FlowTest() {
  previous_folder = std::filesystem::current_path();
  folder = make_temporary_folder("test");
  std::filesystem::current_path(folder);
  program = std::make_unique<Program>(screen, posix_file_system(), drives);
}

FlowTest::~FlowTest() {
  program.reset();  // closes every file
  // The process leaves the test folder before it is deleted, so that its current folder still
  // exists afterwards.
  std::filesystem::current_path(previous_folder);
  std::error_code ignored;
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(folder, ignored);
}

RunResult FlowTest::run(Step first) {
  RunResult result;
  Step current = first;
  try {
    // The callback keeps the last step announced, so that when KeysExhausted unwinds out of
    // run_program the handler below still knows which step was asking.
    const Outcome outcome = run_program(*program, first, [&current](const Step& step) {
      current = step;
    });
    switch (outcome.kind) {
      case Outcome::Kind::end: result.exit_code = outcome.exit_code; break;
      case Outcome::Kind::failure: result.failed = outcome.failure; break;
      case Outcome::Kind::floating_point_failure: result.floating_point_failure = true; break;
      case Outcome::Kind::hand_off:
        result.handed_off = outcome.hand_off;
        ::close(outcome.hand_off.program_fd);
        break;
    }
  } catch (const ScriptedConsole::KeysExhausted&) {
    result.waiting_in = current;
  }
  return result;
}

void FlowTest::choose_drive(char key) { write_file("DRIVE.DAT", std::string(1, key)); }

std::string FlowTest::file_bytes(const std::string& relative_path) const {
  return read_file_bytes(folder / relative_path);
}

void FlowTest::write_file(const std::string& relative_path, const std::string& bytes) const {
  std::filesystem::path path = folder / relative_path;
  std::filesystem::create_directories(path.parent_path());
  write_file_bytes(path, bytes);
}

void FlowTest::set_store_records(char drive, std::uintmax_t count) const {
  const std::filesystem::path drive_folder = folder / std::string(1, drive);
  std::filesystem::create_directories(drive_folder);
  for (const PartFile& part : part_files) {
    const std::filesystem::path path = drive_folder / part.name;
    // resize_file needs an existing file, so a missing part is made empty first.
    if (!std::filesystem::exists(path)) write_file_bytes(path, "");
    // With 100-byte records and a count of 3, the part becomes 300 bytes long.
    std::filesystem::resize_file(path, count * static_cast<std::uintmax_t>(part.record_length));
  }
}

void FlowTest::expect_screen(const std::function<Cell(int row, int column)>& expected) const {
  int differences = 0;
  for (int r = 1; r <= screen_rows; ++r) {
    for (int c = 1; c <= screen_columns; ++c) {
      const Cell want = expected(r, c);
      const Cell& shown = screen.cell(r, c);
      if (shown == want) continue;
      // Details stop after five differences but the counting goes on, so the final check tells the
      // total.
      if (++differences <= 5) {
        ADD_FAILURE() << "row " << r << " column " << c << ": '" << shown.character << "' 0x"
                      << std::hex << int{shown.attribute} << ", expected '" << want.character
                      << "' 0x" << int{want.attribute} << std::dec << dump();
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

}  // namespace claimpad::testing
