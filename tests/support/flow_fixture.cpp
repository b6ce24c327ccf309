#include "support/flow_fixture.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace claimpad::testing {

FlowTest::FlowTest() {
  previous_folder = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "claimpad-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
  folder = pattern;
  std::filesystem::current_path(folder);
  program = std::make_unique<Program>(screen, posix_file_system(), drives);
}

FlowTest::~FlowTest() {
  program.reset();  // closes every file
  std::filesystem::current_path(previous_folder);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

RunResult FlowTest::run(Step first) {
  RunResult result;
  Step step = first;
  try {
    while (true) {
      Step next = run_step(*program, step);
      step = next;
    }
  } catch (const ScriptedConsole::KeysExhausted&) {
    result.waiting_in = step;
  } catch (const ProgramEnd& end) {
    result.exit_code = end.exit_code;
  } catch (const RunTimeError& error) {
    result.failed = error;
  } catch (const FloatingPointFailure&) {
    result.floating_point_failure = true;
  }
  return result;
}

void FlowTest::choose_drive(char key) { write_file("DRIVE.DAT", std::string(1, key)); }

std::string FlowTest::file_bytes(const std::string& relative_path) const {
  std::ifstream in(folder / relative_path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void FlowTest::write_file(const std::string& relative_path, const std::string& bytes) const {
  std::filesystem::path path = folder / relative_path;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace claimpad::testing
