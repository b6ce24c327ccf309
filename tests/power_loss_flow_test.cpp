// The first start of the program on its screens, after any power loss: the
// drive typed at the prompt (DRIVE.DAT written, the drive made, the menu
// shown), then a new billing file typed and saved (the menu shown again with
// its count). Every state the recorded calls allow (docs/power-loss-model.md)
// is given to the next start, which reads DRIVE.DAT and opens the store of
// its drive: what it leaves is what it leaves of the disk before the step
// or of the disk after it, and once the screen showed the menu after a
// step, the disk after it, exactly.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "claimpad/program.h"
#include "core/failure.h"
#include "store/billing_store.h"
#include "store/data_drive.h"
#include "store/drive_key.h"
#include "store/record_file.h"
#include "support/flow_fixture.h"
#include "support/power_loss_check.h"
#include "support/recording_file_system.h"
#include "support/temporary_folder.h"

namespace claimpad::testing {
namespace {

namespace fs = std::filesystem;

std::string entry(const std::string& text) { return text + "\r"; }

// The program's next start in a folder: DRIVE.DAT read, and the store of
// its drive opened (with its rollback or refusal); why it failed, if it did.
std::string next_start(const fs::path& folder) {
  InFolder in_folder(folder);
  try {
    const std::string_view prefix = drive_prefix(read_drive_file(posix_file_system()));
    if (prefix.empty()) return {};  // it asks for the drive
    DataDrives drives({}, folder.string());
    RecordFiles files(posix_file_system(), drives);
    BillingStore store(files);
    store.open(prefix);
    store.close_all();
    return {};
  } catch (const RunTimeError& error) {
    return "the next start ends with run-time error " + std::to_string(error.number) + " " +
           error.notice;
  }
}

// The disk as the next start reads it: the store as it counts it, and
// DRIVE.DAT by the drive it names (missing, empty or holding no drive key,
// it names none and the program asks).
DiskImage as_read(DiskImage image) {
  image = as_counted(std::move(image));
  const auto drive_file = image.entries.find(drive_file_name);
  if (drive_file != image.entries.end() && drive_file->second) {
    const std::string& bytes = *drive_file->second;
    drive_file->second =
        std::string(drive_prefix(bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0])));
  }
  return image;
}

class PowerLossFlowTest : public FlowTest {
 protected:
  ~PowerLossFlowTest() override {
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    fs::remove_all(reference, ignored);
  }

  // What the next start leaves of an image, as it reads it.
  DiskImage started(const DiskImage& image) {
    write_image(image, reference);
    EXPECT_EQ(next_start(reference), "");
    return as_read(read_image(reference));
  }

  // A step between the disk `before` and `after`.
  PowerLossJudge step_judge(const DiskImage& before, const DiskImage& after) {
    return [old_start = started(before), new_start = started(after), after](
               const fs::path& state, const DiskImage& image, bool done) -> std::string {
      if (done && image != after) {
        return "the menu was shown, yet the disk holds: " + difference(image, after);
      }
      if (std::string failed = next_start(state); !failed.empty()) return failed;
      const DiskImage left = as_read(read_image(state));
      if (left == new_start || (!done && left == old_start)) return {};
      return "the next start leaves neither what it leaves before the step (" +
             difference(left, old_start) + ") nor after it (" + difference(left, new_start) + ")";
    };
  }

  fs::path scratch = power_loss_folder();
  fs::path reference = power_loss_folder();
};

TEST_F(PowerLossFlowTest, TheDriveChosenAndABillingFileSavedOnTheScreens) {
  const DiskImage empty = read_image(folder);
  DiskRecorder recorder(folder);
  RecordingFileSystem files(recorder);
  program = std::make_unique<Program>(screen, files, drives);

  console.type("C");
  RunResult result = run();
  ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
  const std::size_t drive_made = recorder.log().size();
  const DiskImage with_drive = read_image(folder);

  console.type("N" + entry("03/05/93") + entry("SMITH") + entry("ANNUAL CHECKUP") +
               entry("DR JONES") + entry("1000") + entry("ACC-123456789") + entry("01/02/93") +
               entry("101") + entry("200") + entry("0") + entry(""));
  result = run(*result.waiting_in);
  ASSERT_TRUE(waiting_in(result, StepKind::main_menu_wait)) << dump();
  ASSERT_EQ(text(24, 55, 19), "NUMBER OF FILES:  1") << dump();
  program.reset();  // closes the store
  const DiskLog log = recorder.log();
  const DiskImage saved = read_image(folder);
  ASSERT_EQ(difference(everything_kept(empty, log), saved), "")
      << "the log does not tell what the program did";
  ASSERT_EQ(saved.entries.at("DRIVE.DAT"), "C");

  expect_no_failures(explore(
      "the drive chosen and a billing file saved on the screens", empty, log, scratch,
      {{drive_made, step_judge(empty, with_drive)}, {log.size(), step_judge(with_drive, saved)}}));
}

}  // namespace
}  // namespace claimpad::testing
