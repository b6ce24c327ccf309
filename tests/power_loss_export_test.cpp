// The export after any power loss: every state its recorded file calls
// allow (docs/power-loss-model.md) leaves each file of the folder as it was
// or as the export wrote it, never torn, and once the screen has said the
// export was written, the new files stand. The store and DRIVE.DAT are
// never touched.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/power_loss_check.h"
#include "support/recording_file_system.h"
#include "support/report_flow_fixture.h"
#include "support/temporary_folder.h"

namespace claimpad::testing {
namespace {

namespace fs = std::filesystem;

// Each file the export may change as it was or as the export wrote it, and
// as it wrote it once the screen said so. A name neither before nor after
// is a temporary file or folder of the export that a power loss left; it
// is not the export, and the next export makes its own.
PowerLossJudge export_judge(DiskImage before, DiskImage after) {
  return [before = std::move(before), after = std::move(after)](
             const fs::path&, const DiskImage& image, bool done) -> std::string {
    std::set<std::string> names;
    for (const DiskImage* side : {&before, &after, &image}) {
      for (const auto& entry : side->entries) names.insert(entry.first);
    }
    for (const std::string& path : names) {
      const auto state = image.entries.find(path);
      const auto old_entry = before.entries.find(path);
      const auto new_entry = after.entries.find(path);
      if (old_entry == before.entries.end() && new_entry == after.entries.end()) {
        // A temporary name may stand after a crash during the export, but
        // not once it was shown as written: the workbook's private folder
        // would keep a second copy of the bills.
        if (done && state != image.entries.end()) {
          return "the export was shown as written, yet its temporary " + path + " is still there";
        }
        continue;
      }
      const auto same = [&](const DiskImage& side, const auto& entry) {
        return entry == side.entries.end()
                   ? state == image.entries.end()
                   : state != image.entries.end() && state->second == entry->second;
      };
      if (same(after, new_entry)) continue;
      if (done) return "the export was shown as written, yet " + path + " is not as it wrote it";
      if (!same(before, old_entry)) {
        return path + " is neither as it was nor as the export wrote it";
      }
    }
    return {};
  };
}

std::vector<BillingFile> many_bills(int count) {
  std::vector<BillingFile> bills;
  for (int i = 1; i <= count; ++i) {
    BillingFile bill = billing_file("01/02/26", "PATIENT " + std::to_string(i), "VISIT", "DR JONES",
                                    100 + i, "AC" + std::to_string(i));
    for (int k = 1; k <= 3; ++k)
      bill = with_line(bill, k, "02/01/26", "C" + std::to_string(k), 10, 5);
    bills.push_back(bill);
  }
  return bills;
}

class PowerLossExportTest : public ReportFlowTest {
 protected:
  ~PowerLossExportTest() override {
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
  }
  fs::path scratch = power_loss_folder();
};

TEST_F(PowerLossExportTest, EachFileIsAsItWasOrAsTheExportWroteIt) {
  const struct {
    const char* action;
    std::vector<BillingFile> bills;
    std::optional<std::string> older_export;  // CLAIMS-C.CSV before
  } cases[] = {
      {"the first export", mixed_store(), std::nullopt},
      {"an export over an older one", mixed_store(), std::string("file,date\r\n1,OLD\r\n")},
      {"an export of 400 billing files over an older one", many_bills(400), std::string(3000, 'O')},
  };
  for (const auto& export_case : cases) {
    SCOPED_TRACE(export_case.action);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) fs::remove_all(entry);
    write_store(export_case.bills);
    if (export_case.older_export)
      write_file_bytes(folder / "CLAIMS-C.CSV", *export_case.older_export);
    const DiskImage before = read_image(folder);
    DiskLog log;
    {
      DiskRecorder recorder(folder);
      RecordingFileSystem files(recorder);
      program = std::make_unique<report::Program>(screen, files, drives, today);
      const ReportRun run = run_keys("E");
      ASSERT_TRUE(waiting_in(run, report::StepKind::run_export)) << dump();
      ASSERT_EQ(trimmed_row(6).find("    WROTE "), 0u) << dump();
      program.reset();
      log = recorder.log();
    }
    const DiskImage after = read_image(folder);
    ASSERT_EQ(difference(everything_kept(before, log), after), "")
        << "the log does not tell what the export did";
    ASSERT_NE(after, before);
    expect_no_failures(explore(export_case.action, before, log, scratch,
                               export_judge(before, after),
                               /*on_disk=*/false));
  }
}

}  // namespace
}  // namespace claimpad::testing
