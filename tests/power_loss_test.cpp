// Every state a power loss may leave during each durable action, under the
// model of docs/power-loss-model.md: the action runs once on real files
// through a recording file system, every state its log allows at every
// crash point is made in a scratch folder, and what the program runs at its
// next start is run on it. A kill leaves the page cache whole; these states
// also lose what was never synced, tear it at a sector, and drop folder
// entries whose folder was never synced.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "store/billing_store.h"
#include "store/data_drive.h"
#include "store/follow_up.h"
#include "store/journal.h"
#include "store/record_file.h"
#include "store/store_check.h"
#include "support/power_loss_check.h"
#include "support/power_loss_states.h"
#include "support/recording_file_system.h"
#include "support/stored_bytes.h"
#include "support/temporary_folder.h"

namespace claimpad::testing {
namespace {

namespace fs = std::filesystem;

// A scratch folder with the folder an action runs in and the one its states
// are made in, removed at the end.
class PowerLossTest : public ::testing::Test {
 protected:
  ~PowerLossTest() override {
    std::error_code ignored;
    fs::remove_all(work, ignored);
  }

  fs::path work = power_loss_folder();
  fs::path root = work / "action";
  fs::path scratch = work / "state";

  void SetUp() override {
    fs::create_directory(root);
    fs::create_directory(scratch);
  }

  // Runs the action on the real files with its calls recorded; the log,
  // checked to tell what the folder now holds.
  DiskLog record(const std::function<void(FileSystem&)>& action) {
    DiskRecorder recorder(root);
    RecordingFileSystem files(recorder);
    const DiskImage before = read_image(root);
    action(files);
    EXPECT_EQ(difference(everything_kept(before, recorder.log()), read_image(root)), "")
        << "the log does not tell what the action did";
    return recorder.log();
  }
  DiskLog record_save(const struct SaveCase& save);
};

// ---------------------------------------------------------------- saves

std::vector<BillingFile> sample_bills(int count) {
  std::vector<BillingFile> bills;
  for (int i = 1; i <= count; ++i) {
    bills.push_back(with_line(
        billing_file("03/0" + std::to_string(i % 9 + 1) + "/24", "PATIENT " + std::to_string(i),
                     "VISIT", "DR. PROVIDER " + std::to_string(i), 100.25 * i,
                     "AC-" + std::to_string(i)),
        1 + i % 9, "04/01/24", "CHK" + std::to_string(i), 40.5, 9.75));
  }
  return bills;
}

void write_store(const fs::path& folder, const std::vector<BillingFile>& bills) {
  const std::vector<std::string> parts = part_bytes(bills);
  for (int i = 0; i < part_count; ++i) write_file_bytes(folder / part_files[i].name, parts[i]);
}

// The program's next start on a store folder: the open, with its rollback
// or refusal; nothing when it opened, else why not.
std::string open_store(const fs::path& folder) {
  DataDrives drives{{std::nullopt, std::nullopt, folder.string()}};
  RecordFiles files(posix_file_system(), drives);
  BillingStore store(files);
  try {
    store.open("C:");
    store.close_all();
    return {};
  } catch (const RunTimeError& error) {
    return "the next start ends with run-time error " + std::to_string(error.number) + " " +
           error.notice;
  }
}

// A store whose next start must leave the old store or the new, and which
// is exactly `after` once the action reported it done.
PowerLossJudge store_judge(DiskImage before, DiskImage after) {
  return [before = as_counted(std::move(before)), after = std::move(after)](
             const fs::path& state, const DiskImage& image, bool done) -> std::string {
    if (done && image != after) {
      return "reported done, yet the disk holds another store: " + difference(image, after);
    }
    if (std::string refused = open_store(state); !refused.empty()) return refused;
    const DiskImage opened = as_counted(read_image(state));
    if (opened == as_counted(after) || (!done && opened == before)) return {};
    return "the next start leaves neither the old store (" + difference(opened, before) +
           ") nor the new (" + difference(opened, as_counted(after)) + ")";
  };
}

struct SaveCase {
  const char* action;
  int bills;  // in the store before
  std::function<void(BillingStore&, int count)> save;
  bool follow_up_before = false;  // billing file 1 holds follow-up data before
};

BillingFile edited_bill() {
  return with_line(
      billing_file("12/31/24", "EDITED PATIENT", "SURGERY", "DR. EDIT", 99999.99, "AC-EDIT"), 9,
      "12/31/24", "CHK-EDIT", 123.45, -0.5);
}

BillingFile followed_up_bill() {
  BillingFile bill = edited_bill();
  bill.follow_up = {"CLAIM-778-2024", FollowUpStatus::appealed, "01/15/25", "CALL THE INSURER"};
  return bill;
}

const SaveCase save_cases[] = {
    {"the first billing file", 0,
     [](BillingStore& store, int count) {
       BillingFile bill = edited_bill();
       store.append_billing_file(bill, count);
     }},
    {"a sixth billing file (records across a sector)", 5,
     [](BillingStore& store, int count) {
       BillingFile bill = edited_bill();
       store.append_billing_file(bill, count);
     }},
    {"an edit of billing file 6 of 7", 7,
     [](BillingStore& store, int) {
       BillingFile bill = edited_bill();
       store.rewrite_billing_file(bill, 6);
     }},
    {"the delete of billing file 2 of 3", 3,
     [](BillingStore& store, int) {
       BillingFile bill = edited_bill();
       store.delete_billing_file(bill, 2);
     }},
    {"the first follow-up data (the seventh part made)", 7,
     [](BillingStore& store, int) {
       BillingFile bill = followed_up_bill();
       store.rewrite_billing_file(bill, 6);
     }},
    {"an eighth billing file beside follow-up data", 7,
     [](BillingStore& store, int count) {
       BillingFile bill = followed_up_bill();
       store.append_billing_file(bill, count);
     },
     true},
};

// The store of a save case before the save, made on `folder`.
void prepare_store(const fs::path& folder, const SaveCase& save) {
  fs::remove_all(folder);
  fs::create_directory(folder);
  write_store(folder, sample_bills(save.bills));
  if (!save.follow_up_before) return;
  DataDrives drives{{std::nullopt, std::nullopt, folder.string()}};
  RecordFiles records(posix_file_system(), drives);
  BillingStore store(records);
  store.open("C:");
  BillingFile bill = followed_up_bill();
  store.rewrite_billing_file(bill, 1);
}

// The store of a save case on `root`, and the log of the save.
DiskLog PowerLossTest::record_save(const SaveCase& save) {
  prepare_store(root, save);
  return record([&](FileSystem& files) {
    DataDrives drives{{std::nullopt, std::nullopt, root.string()}};
    RecordFiles records(files, drives);
    BillingStore store(records);
    store.open("C:");
    save.save(store, store.count_billing_files());
  });
}

TEST_F(PowerLossTest, EverySaveIsTheOldStoreOrTheNewAfterAnyPowerLoss) {
  for (const SaveCase& save : save_cases) {
    SCOPED_TRACE(save.action);
    prepare_store(root, save);
    const DiskImage before = read_image(root);
    const DiskLog log = record_save(save);
    const DiskImage after = read_image(root);
    ASSERT_NE(after, before);
    expect_no_failures(explore(save.action, before, log, scratch, store_judge(before, after)));
  }
}

// ------------------------------------------------------------- rollback

// The first operations of a log, up to and with the first that matches.
DiskLog log_through(const DiskLog& log, DiskOperation::Kind kind, const std::string& path) {
  DiskLog first;
  for (const DiskOperation& operation : log) {
    first.push_back(operation);
    if (operation.kind == kind && operation.path == path) return first;
  }
  ADD_FAILURE() << "no " << path << " in the log";
  return first;
}

TEST_F(PowerLossTest, TheRollbackAtTheNextStartLeavesTheOldStoreAfterAnyPowerLoss) {
  const SaveCase& append = save_cases[1];
  const SaveCase& edit = save_cases[2];
  const DiskLog append_log = record_save(append);
  const DiskLog edit_log = record_save(edit);
  const SaveCase& first_follow_up = save_cases[4];
  const DiskLog follow_up_log = record_save(first_follow_up);
  prepare_store(root, append);
  const DiskImage five = read_image(root);
  prepare_store(root, edit);
  const DiskImage seven = read_image(root);
  DiskImage torn_journal = seven;
  const std::string journal_bytes = edit_log.at(1).bytes;
  ASSERT_GT(journal_bytes.size(), sector_size);
  torn_journal.entries[journal_name] =
      journal_bytes.substr(0, sector_size) + std::string(journal_bytes.size() - sector_size, '\0');
  const struct {
    const char* action;
    DiskImage before;
    DiskImage old_store;
  } cases[] = {
      {"the rollback of an append whose parts were all written",
       everything_kept(five, log_through(append_log, DiskOperation::sync_file, "PART66.CLM")),
       five},
      {"the rollback of an edit cut short at its third part",
       everything_kept(seven, log_through(edit_log, DiskOperation::write, "PART33.CLM")), seven},
      {"the discarding of a journal torn at a sector", torn_journal, seven},
      {"the rollback of the first follow-up data, the seventh part written",
       everything_kept(seven, log_through(follow_up_log, DiskOperation::write, "PART77.CLM")),
       seven},
  };
  for (const auto& rollback : cases) {
    SCOPED_TRACE(rollback.action);
    const DiskImage& old_store = rollback.old_store;
    ASSERT_TRUE(rollback.before.entries.count(journal_name));
    write_image(rollback.before, root);
    const DiskLog log = record([&](FileSystem& files) {
      DataDrives drives{{std::nullopt, std::nullopt, root.string()}};
      RecordFiles records(files, drives);
      BillingStore store(records);
      try {
        store.open("C:");
      } catch (const RunTimeError& error) {
        FAIL() << "the rollback ends with run-time error " << error.number << " " << error.notice;
      }
    });
    ASSERT_EQ(difference(as_counted(read_image(root)), old_store), "");
    expect_no_failures(
        explore(rollback.action, rollback.before, log, scratch, store_judge(old_store, old_store)));
  }
}

// --------------------------------------------------------------- repair

constexpr const char* backup_name = "BACKUP-20240101-000000";
constexpr const char* second_backup_name = "BACKUP-20240101-000001";
constexpr const char* unfinished_backup_name = "BACKUP-20240101-000000.unfinished";

// A crashed repair: a backup under its own name only when whole, and the
// store as it was, or a whole backup of it beside a store that the program
// opens only as the repair leaves it, and that a repair run again brings to
// that.
PowerLossJudge repair_judge(DiskImage before, DiskImage after) {
  return [before = std::move(before), after = std::move(after)](
             const fs::path& state, const DiskImage& image, bool done) -> std::string {
    if (done && image != after) {
      return "reported done, yet the disk holds another store: " + difference(image, after);
    }
    // A backup is made under a temporary name and takes its own only whole.
    if (image.entries.count(backup_name) && image.inside(backup_name) != before) {
      return "a backup stands under its name but is not whole: " +
             difference(image.inside(backup_name), before);
    }
    if (image.without(backup_name).without(unfinished_backup_name) == before) return {};
    if (!image.entries.count(backup_name) || image.inside(backup_name) != before) {
      return "the store changed before its backup was whole: " +
             difference(image.inside(backup_name), before);
    }
    const DiskImage repaired = after.without(backup_name);
    if (open_store(state).empty() && read_image(state).without(backup_name) != repaired) {
      return "the next start opens a store the repair never made: " +
             difference(read_image(state).without(backup_name), repaired);
    }
    write_image(image, state);
    try {
      repair_store(posix_file_system(), state.string(), second_backup_name);
    } catch (const RunTimeError& error) {
      return "a repair run again fails with run-time error " + std::to_string(error.number);
    }
    const DiskImage again = read_image(state).without(backup_name).without(second_backup_name);
    if (again != repaired) {
      return "a repair run again leaves another store: " + difference(again, repaired);
    }
    return {};
  };
}

TEST_F(PowerLossTest, ARepairLeavesTheOldStoreOrAWholeBackupAfterAnyPowerLoss) {
  const DiskLog append = record_save(save_cases[1]);
  prepare_store(root, save_cases[1]);
  const DiskImage five = read_image(root);
  DiskImage half_record = five;
  *half_record.entries["PART44.CLM"] += std::string(26, 'X');
  DiskImage missing_part = five;
  missing_part.entries.erase("PART55.CLM");
  prepare_store(root, save_cases[5]);
  DiskImage follow_up_half_record = read_image(root);
  ASSERT_TRUE(follow_up_half_record.entries.count(follow_up_part.name));
  *follow_up_half_record.entries[follow_up_part.name] += std::string(40, 'X');
  const struct {
    const char* action;
    DiskImage before;
  } cases[] = {
      {"a repair of a part with half a record more", half_record},
      {"a repair of a missing part", missing_part},
      {"a repair of a seventh part with half a record more", follow_up_half_record},
      {"a repair of an unfinished save",
       everything_kept(five, log_through(append, DiskOperation::write, "PART44.CLM"))},
  };
  for (const auto& repair : cases) {
    SCOPED_TRACE(repair.action);
    write_image(repair.before, root);
    const DiskLog log = record([&](FileSystem& files) {
      const RepairReport report = repair_store(files, root.string(), backup_name);
      ASSERT_FALSE(report.backup_folder.empty());
    });
    const DiskImage after = read_image(root);
    ASSERT_EQ(after.inside(backup_name), repair.before);
    expect_no_failures(
        explore(repair.action, repair.before, log, scratch, repair_judge(repair.before, after)));
  }
}

// ------------------------------------------------------------ new drive

// A new drive: whatever of it a power loss left, the next start makes the
// rest, and once the menu showed it, all of it is there.
PowerLossJudge new_drive_judge(std::string home, DiskImage after) {
  return [home = std::move(home), after = std::move(after)](
             const fs::path& state, const DiskImage& image, bool done) -> std::string {
    if (done && image != after) {
      return "the drive was shown as made, yet the disk holds: " + difference(image, after);
    }
    DataDrives drives({}, (state / home).string());
    RecordFiles files(posix_file_system(), drives);
    BillingStore store(files);
    try {
      store.open("C:");
      store.close_all();
    } catch (const RunTimeError& error) {
      return "the next start ends with run-time error " + std::to_string(error.number) + " " +
             error.notice;
    }
    if (const std::string wrong = difference(read_image(state), after); !wrong.empty()) {
      return "the next start leaves another drive: " + wrong;
    }
    return {};
  };
}

TEST_F(PowerLossTest, ANewDriveIsWholeOnceShownAndMadeWholeAtTheNextStart) {
  const struct {
    const char* action;
    const char* home;  // the data home below the folder, "" for the folder itself
  } cases[] = {
      {"the making of a new drive", ""},
      {"the making of a new drive and its data home", "claimpad"},
  };
  for (const auto& drive : cases) {
    SCOPED_TRACE(drive.action);
    fs::remove_all(root);
    fs::create_directory(root);
    const DiskImage before = read_image(root);
    const DiskLog log = record([&](FileSystem& files) {
      DataDrives drives({}, (root / drive.home).string());
      RecordFiles records(files, drives);
      BillingStore store(records);
      store.open("C:");
    });
    const DiskImage after = read_image(root);
    ASSERT_TRUE(after.entries.count(std::string(drive.home).empty() ? "C/PART66.CLM"
                                                                    : "claimpad/C/PART66.CLM"));
    expect_no_failures(
        explore(drive.action, before, log, scratch, new_drive_judge(drive.home, after)));
  }
}

// ------------------------------------------------------------ DRIVE.DAT

TEST_F(PowerLossTest, TheDriveFileReadsTheOldKeyOrTheNewAfterAnyPowerLoss) {
  constexpr unsigned char new_key = 'C';
  const struct {
    const char* action;
    std::optional<std::string> before;  // DRIVE.DAT before the write
  } cases[] = {
      {"the first DRIVE.DAT", std::nullopt},
      {"DRIVE.DAT changed from A to C", std::string("A")},
  };
  for (const auto& drive_file : cases) {
    SCOPED_TRACE(drive_file.action);
    fs::remove_all(root);
    fs::create_directory(root);
    if (drive_file.before) write_file_bytes(root / drive_file_name, *drive_file.before);
    const DiskImage before = read_image(root);
    const unsigned char old_key = drive_file.before ? (*drive_file.before)[0] : 0;
    const DiskLog log = record([&](FileSystem& files) {
      InFolder in_root(root);
      write_drive_file(files, new_key);
    });
    const DiskImage after = read_image(root);
    const PowerLossJudge judge = [&](const fs::path& state, const DiskImage& image,
                                     bool done) -> std::string {
      if (done && image != after) {
        return "the drive was stored, yet the disk holds: " + difference(image, after);
      }
      InFolder in_state(state);
      try {
        const unsigned char key = read_drive_file(posix_file_system());
        if (key == new_key || (!done && key == old_key)) return {};
        return "the next start reads the drive key " + std::to_string(key);
      } catch (const RunTimeError& error) {
        return "the next start ends with run-time error " + std::to_string(error.number);
      }
    };
    expect_no_failures(explore(drive_file.action, before, log, scratch, judge));
  }
}

}  // namespace
}  // namespace claimpad::testing
