// Every state a power loss may leave during one recorded action, each made
// in a scratch folder and judged by what the program does with it at its
// next start (support/power_loss_states.h has the model).
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/power_loss_states.h"
#include "support/recording_file_system.h"

namespace claimpad::testing {

// What is wrong with a state made in `state`, or nothing. `done` is set for
// the states left after the action returned: what it reported as done must
// stand.
using PowerLossJudge = std::function<std::string(const std::filesystem::path& state,
                                                 const DiskImage& image, bool done)>;

struct Exploration {
  std::size_t crash_points = 0;
  std::size_t sampled_points = 0;  // crash points where the states were sampled
  std::size_t states = 0;          // distinct states judged
  std::size_t failed = 0;
  std::vector<std::string> failures;  // the first few, with where the power went
};

// Judges every distinct state of every crash point of the log, made in
// `scratch`, and prints the counts and the time on one line.
Exploration explore(const std::string& action, const DiskImage& before, const DiskLog& log,
                    const std::filesystem::path& scratch, const PowerLossJudge& judge);
// A test failure that tells the first failing states.
void expect_no_failures(const Exploration& found);

// A fresh scratch folder, in memory when the system has a shared-memory
// folder: the next start of many states syncs what it rolls back, and
// thousands of real disk syncs would only measure the disk.
std::filesystem::path power_loss_folder();

}  // namespace claimpad::testing
