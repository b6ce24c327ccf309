/*
 * Judges what a power loss may leave at each point of a recorded log. explore walks the crash
 * points, gets the possible images from crash_states, moves from stage to stage as the log goes
 * on, and collects counts and failures, which expect_no_failures turns into a test failure. The
 * remaining functions prepare what a judge works with: the scratch folder, the current folder and
 * an image without empty seventh parts.
 */
#include "support/power_loss_check.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <set>
#include <tuple>
#include <utility>

#include "store/billing_layout.h"
#include "support/temporary_folder.h"

namespace claimpad::testing {

namespace fs = std::filesystem;

Exploration explore(const std::string& action, const DiskImage& before, const DiskLog& log,
                    const fs::path& scratch, const PowerLossJudge& judge, bool on_disk) {
  // A single stage covers the whole log, so `done` is set only at the last crash point.
  return explore(action, before, log, scratch, {{log.size(), judge, on_disk}});
}

Exploration explore(const std::string& action, const DiskImage& before, const DiskLog& log,
                    const fs::path& scratch, const std::vector<LogStage>& stages) {
  const auto start = std::chrono::steady_clock::now();
  Exploration found;
  if (std::getenv("CLAIMPAD_POWER_LOSS_LOG") != nullptr) {
    for (const DiskOperation& operation : log) std::printf("  %s\n", describe(operation).c_str());
  }
  // The walk below moves to the next stage without a bounds check, so it relies on the last stage
  // reaching the end of the log.
  if (stages.empty() || stages.back().end != log.size()) {
    ADD_FAILURE() << "the last stage must end with the log";
    return found;
  }
  std::set<std::tuple<std::size_t, bool, Fingerprint>> judged;
  std::size_t stage = 0;
  // A point is the number of operations already issued, so 9 operations give 10 points. With
  // stages ending at 4 and 9, points 0 to 4 belong to the first and 5 to 9 to the second, and
  // `done` is set at 4 and 9.
  for (std::size_t point = 0; point <= log.size(); ++point) {
    while (point > stages[stage].end) ++stage;
    const bool done = point == stages[stage].end;
    const CrashStates states = crash_states(before, log, point);
    ++found.crash_points;
    if (states.sampled) ++found.sampled_points;
    for (const DiskImage& image : states.images) {
      // Stage and `done` belong to the key because an image that is acceptable before the action
      // is reported done may be wrong after it.
      if (!judged.insert({stage, done, fingerprint(image)}).second) continue;
      ++found.states;
      // write_image empties the scratch folder first, so nothing a judge did to the previous state
      // carries over.
      if (stages[stage].on_disk) write_image(image, scratch);
      const std::string failure = stages[stage].judge(scratch, image, done);
      if (failure.empty()) continue;
      if (++found.failed <= 3) {
        found.failures.push_back("power lost after " + std::to_string(point) + " of " +
                                 std::to_string(log.size()) + " operations (" +
                                 (point == 0 ? std::string("none yet") : describe(log[point - 1])) +
                                 "): " + failure);
      }
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "power loss, %s: %zu operations, %zu crash points (%zu sampled), %zu states, %.2f s\n",
      action.c_str(), log.size(), found.crash_points, found.sampled_points, found.states, seconds);
  return found;
}

void expect_no_failures(const Exploration& found) {
  EXPECT_EQ(found.failed, 0u) << [&] {
    std::string all;
    for (const std::string& failure : found.failures) all += "\n  " + failure;
    return all;
  }();
}

DiskImage as_counted(DiskImage image) {
  for (auto entry = image.entries.begin(); entry != image.entries.end();) {
    const bool empty_seventh = fs::path(entry->first).filename() == follow_up_part.name &&
                               entry->second && entry->second->empty();
    entry = empty_seventh ? image.entries.erase(entry) : std::next(entry);
  }
  return image;
}

InFolder::InFolder(const fs::path& folder) : back_(fs::current_path()) { fs::current_path(folder); }

InFolder::~InFolder() { fs::current_path(back_); }

fs::path power_loss_folder() {
  std::error_code error;
  if (fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK | X_OK) == 0) {
    // mkdtemp replaces the X's in place, so on success `pattern` holds the name of the folder
    // made.
    std::string pattern = "/dev/shm/claimpad-power-loss-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) return pattern;
  }
  return make_temporary_folder("power-loss");
}

}  // namespace claimpad::testing
