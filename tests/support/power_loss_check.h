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
// `scratch` (unless the judge needs only the image: nothing reads the
// files at the next start), and prints the counts and the time on one
// line.
Exploration explore(const std::string& action, const DiskImage& before, const DiskLog& log,
                    const std::filesystem::path& scratch, const PowerLossJudge& judge,
                    bool on_disk = true);

// A part of a log that ends where the program reported something done (a
// screen shown after a save): its crash points are judged by `judge`,
// `done` at its end.
struct LogStage {
  std::size_t end;  // the operations of the log up to here
  PowerLossJudge judge;
  bool on_disk = true;  // each state made in the scratch folder for the judge
};
// The same for a log of several stages, in order, the last ending with
// the log.
Exploration explore(const std::string& action, const DiskImage& before, const DiskLog& log,
                    const std::filesystem::path& scratch, const std::vector<LogStage>& stages);
// A test failure that tells the first failing states.
void expect_no_failures(const Exploration& found);

// A store's folder as the store counts it: an empty seventh part (in any
// folder of the image) is no part at all; the first save of follow-up data
// makes it empty, and a rollback of that save leaves it so.
DiskImage as_counted(DiskImage image);

// Runs in a folder while it lives, as the program runs in the folder that
// holds DRIVE.DAT.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder);
  ~InFolder();
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path back_;
};

// A fresh scratch folder, in memory when the system has a shared-memory
// folder: the next start of many states syncs what it rolls back, and
// thousands of real disk syncs would only measure the disk.
std::filesystem::path power_loss_folder();

}  // namespace claimpad::testing
