// A whole program on the scripted console, in a fresh temporary folder that
// is the current folder for the test (so DRIVE.DAT, the drive folders A, B, C
// and TALLYRUN.CHN all lie in it).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <cstdint>
#include <string>

#include "claimpad/flow.h"
#include "claimpad/program.h"
#include "core/failure.h"
#include "support/scripted_console.h"

namespace claimpad::testing {

// How a run of the loop stopped.
struct RunResult {
  std::optional<Step> waiting_in;      // the step that asked for a key the script did not have
  std::optional<int> exit_code;        // an orderly end
  std::optional<RunTimeError> failed;  // a numbered failure (not yet reported)
  bool floating_point_failure = false;
  std::optional<ChainHandOff> handed_off;  // the report program, loaded
};

class FlowTest : public ::testing::Test {
 protected:
  FlowTest();
  ~FlowTest() override;

  // Runs the loop from `first` until it ends with an outcome or waits for a
  // key the script does not have. A loaded hand-off's program is closed.
  RunResult run(Step first = {StepKind::start_up});

  // Writes DRIVE.DAT with the key, so the start-up opens that drive at once.
  void choose_drive(char key);
  // The bytes of a file under the test folder ("C/PART11.CLM").
  std::string file_bytes(const std::string& relative_path) const;
  void write_file(const std::string& relative_path, const std::string& bytes) const;
  // Cuts or extends (with NUL bytes, sparse) every part file of the drive to
  // `count` records, so that the six agree on that many billing files; what
  // a part held stays as far as it reaches.
  void set_store_records(char drive, std::uintmax_t count) const;

  // Whether the run stopped for a key in a step of this kind.
  bool waiting_in(const RunResult& result, StepKind kind) const {
    return result.waiting_in && result.waiting_in->kind == kind;
  }
  // Every cell, character and colour, against what `expected` says the cell
  // at (row, column) holds; the first few differences are told.
  void expect_screen(const std::function<Cell(int row, int column)>& expected) const;

  std::string dump() const { return screen_dump(screen); }
  std::string row(int r) const { return row_text(screen, r); }
  std::string text(int r, int c, int length) const { return text_at(screen, r, c, length); }

  std::filesystem::path folder;
  std::filesystem::path previous_folder;
  ScriptedConsole console;
  TextScreen screen{console};
  DataDrives drives;
  std::unique_ptr<Program> program;
};

}  // namespace claimpad::testing
