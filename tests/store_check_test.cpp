// The store check and the repair on hand-made broken stores: what the
// check reports (and that it writes nothing), what the repair keeps, moves
// aside and backs up, and the two commands as they print and exit.

#include "store/store_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "claimpad/store_command.h"
#include "core/failure.h"
#include "store/file_figures.h"
#include "store/journal.h"
#include "store/store_reader.h"
#include "support/command_run.h"
#include "support/failures.h"
#include "support/saved_journal.h"
#include "support/store_fixture.h"

namespace claimpad {
namespace {

using namespace testing;  // the store fixture's names

class StoreCheckTest : public StoreTest {
 protected:
  void store_records(int count) {
    append_numbered(count);
    files.close_file(0);
  }
  std::vector<std::string> names_in(const std::filesystem::path& path) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  StoreReport check() { return check_store(file_system, folder.string()); }
  RepairReport repair() { return repair_store(file_system, folder.string(), "BACKUP-TEST"); }

  // A command as main runs it, on drive C = the folder; its output and code.
  using Run = CommandRun;
  Run command(std::vector<std::string> arguments) {
    return run_command(run_store_command, std::move(arguments), file_system, drives);
  }
};

// The three broken stores met in the field and two more: the check names
// the part out of line and what a repair keeps; the repair copies every
// part first, byte for byte, then cuts each to the records all six hold
// whole, and the store opens again.
TEST_F(StoreCheckTest, BrokenStoresAreReportedThenCutToWhatAllSixHoldWhole) {
  const struct {
    const char* label;
    int stored;
    std::function<void()> damage;
    int odd_part;
    std::uint64_t kept;
    std::array<std::uint64_t, 6> moved_aside;
  } cases[] = {
      {"PART11 47 bytes longer", 3, [this] { set_length(1, 3 * 93 + 47); }, 0, 3,
       {47, 0, 0, 0, 0, 0}},
      {"PART11 empty", 3, [this] { set_length(1, 0); }, 0, 0, {0, 234, 234, 156, 216, 45}},
      {"PART22 at 4096 bytes", 0, [this] { set_records(53); set_length(2, 4096); }, 1, 52,
       {93, 40, 78, 52, 72, 15}},
      {"PART55 a record and a half short", 3, [this] { set_length(5, 72 + 36); }, 4, 1,
       {186, 156, 156, 104, 36, 30}},
      {"PART66 missing", 2, [this] { std::filesystem::remove(folder / "PART66.CLM"); }, 5, 0,
       {186, 156, 156, 104, 144, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    store_records(c.stored);
    c.damage();
    const StoreBytes broken = all_bytes(folder);
    const std::vector<std::string> names = names_in(folder);

    file_system.log.clear();
    const StoreReport report = check();
    EXPECT_FALSE(report.sound());
    EXPECT_EQ(report.shape.odd_part(), c.odd_part);
    EXPECT_EQ(report.shape.common_records(), c.kept);
    EXPECT_EQ(report.journal, JournalState::none);
    EXPECT_TRUE(std::all_of(file_system.log.begin(), file_system.log.end(),
                            [](const std::string& e) { return e.rfind("close ", 0) == 0; }))
        << "the check changes nothing";
    EXPECT_EQ(names_in(folder), names);

    const RepairReport repaired = repair();
    EXPECT_EQ(repaired.backup_folder, (folder / "BACKUP-TEST").string());
    for (int part = 0; part < 6; ++part) {
      const auto copy = folder / "BACKUP-TEST" / part_names[part];
      const bool was_there =
          std::find(names.begin(), names.end(), part_names[part]) != names.end();
      EXPECT_EQ(repaired.made[part], !was_there) << part_names[part];
      EXPECT_EQ(std::filesystem::exists(copy), was_there) << part_names[part];
      if (was_there) {
        EXPECT_EQ(read_file_bytes(copy), broken[part]) << part_names[part];
      }
    }
    EXPECT_EQ(repaired.kept, c.kept);
    EXPECT_EQ(repaired.moved_aside, c.moved_aside);
    for (int part = 0; part < 6; ++part) {
      EXPECT_EQ(bytes(part + 1), broken[part].substr(0, c.kept * record_lengths[part]))
          << part_names[part];
    }
    EXPECT_TRUE(check().sound());
    EXPECT_EQ(open_and_count(), static_cast<int>(c.kept));
    files.close_file(0);
  }
}

// A save cut short: the check tells the journal and what its rollback
// gives; the repair backs the journal up too and rolls it back, and then
// nothing needs cutting. A journal that is not whole is discarded.
TEST_F(StoreCheckTest, AJournalIsReportedAndTheRepairRollsItBack) {
  store_records(2);
  const StoreBytes before = all_bytes(folder);
  std::array<std::string, 6> third;
  for (int i = 0; i < 6; ++i) third[i] = std::string(record_lengths[i], 'N');
  const std::string journal_bytes = encode_journal(saved_for(before, 3, third));
  write_file_bytes(journal, journal_bytes);
  write(1, before[0] + third[0]);  // an append torn after its first part

  StoreReport report = check();
  EXPECT_EQ(report.journal, JournalState::whole);
  ASSERT_TRUE(report.after_rollback.has_value());
  EXPECT_TRUE(report.after_rollback->agrees());
  EXPECT_EQ(report.after_rollback->parts[0].records, 2u);
  EXPECT_FALSE(report.sound());

  const RepairReport repaired = repair();
  EXPECT_EQ(repaired.journal, JournalState::whole);
  EXPECT_EQ(read_file_bytes(folder / "BACKUP-TEST" / "PARTS.JNL"), journal_bytes);
  EXPECT_EQ(read_file_bytes(folder / "BACKUP-TEST" / "PART11.CLM"),
            before[0] + std::string(93, 'N'));
  EXPECT_EQ(repaired.kept, 2u);
  EXPECT_EQ(repaired.moved_aside, (std::array<std::uint64_t, 6>{}));
  EXPECT_EQ(all_bytes(folder), before);
  EXPECT_FALSE(std::filesystem::exists(journal));

  write_file_bytes(journal, journal_bytes.substr(0, 20));
  report = check();
  EXPECT_EQ(report.journal, JournalState::torn);
  EXPECT_FALSE(report.sound());
  std::filesystem::remove_all(folder / "BACKUP-TEST");
  EXPECT_EQ(repair().journal, JournalState::torn);
  EXPECT_FALSE(std::filesystem::exists(journal));
  EXPECT_TRUE(check().sound());
}

// A journal sealed whole that no save of this store wrote (PART11 five
// records, the others two): the check says why and that the program
// refuses the store; the repair copies it into the backup and sets it
// aside without rolling it back, so no bill is cut.
TEST_F(StoreCheckTest, AJournalThatFitsNoSaveIsExplainedAndSetAsideByTheRepair) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  store_records(3);
  const StoreBytes before = all_bytes(folder);
  SavedParts saved = saved_for(before, 2, sample_records());
  saved[0].length = 5 * 93;
  for (int i = 1; i < 6; ++i) saved[i].length = 2 * static_cast<std::uint64_t>(record_lengths[i]);
  const std::string journal_bytes = encode_journal(saved);
  write_file_bytes(journal, journal_bytes);

  const StoreReport report = check();
  EXPECT_EQ(report.journal, JournalState::unusable);
  EXPECT_EQ(report.journal_fault,
            "its lengths give different counts: PART11.CLM 5 records, PART22.CLM 2 records");
  EXPECT_FALSE(report.sound());
  Run run = command({"--check", "C"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("Journal: PARTS.JNL fits no save of this store, so no start rolls it "
                         "back and claimpad refuses the store: its lengths give different "
                         "counts: PART11.CLM 5 records, PART22.CLM 2 records\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("State: not sound; claimpad --repair C sets the journal aside into a "
                         "backup and keeps 3 billing files\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(all_bytes(folder), before) << "a check writes nothing";

  const RepairReport repaired = repair();
  EXPECT_EQ(repaired.journal, JournalState::unusable);
  EXPECT_EQ(read_file_bytes(folder / "BACKUP-TEST" / "PARTS.JNL"), journal_bytes);
  EXPECT_FALSE(std::filesystem::exists(journal));
  EXPECT_EQ(repaired.kept, 3u);
  EXPECT_EQ(all_bytes(folder), before) << "not rolled back: bill 3 is still there";
  EXPECT_TRUE(check().sound());
  std::filesystem::current_path(previous);
}

// Nothing is cut before the copy is whole: a copy that fails at any of its
// changes (its folder made, the files made, written, synced, its folder
// synced, renamed into place, the drive's folder synced), or on a disk that
// runs full, leaves the broken store as it was and no backup folder at all,
// under either name, for a repair into another folder.
TEST_F(StoreCheckTest, ARepairWhoseBackupFailsChangesNothingAndLeavesNoBackup) {
  store_records(2);
  set_length(3, 78 + 10);
  const StoreBytes broken = all_bytes(folder);
  const std::vector<std::string> names = names_in(folder);
  // The folder made, six parts each made, written and synced, the folder
  // synced and renamed, and the drive's folder synced.
  const int copy_changes = 1 + 6 * 3 + 1 + 1 + 1;
  for (int at = 1; at <= copy_changes; ++at) {
    file_system.plan_fault(at, Fault::error);
    EXPECT_EQ(failure_of([&] { repair(); }), 21) << at;
    EXPECT_EQ(all_bytes(folder), broken) << at;
    EXPECT_EQ(names_in(folder), names) << at;
  }
  // The control: a failure just past the copy (the first cut) leaves the
  // backup whole under its own name.
  file_system.plan_fault(copy_changes + 1, Fault::error);
  EXPECT_EQ(failure_of([&] { repair(); }), 21);
  EXPECT_EQ(names_in(folder / "BACKUP-TEST").size(), 6u);
  std::filesystem::remove_all(folder / "BACKUP-TEST");

  for (const long long room : {0LL, 100LL, 3 * 93LL}) {
    file_system.clear_fault();
    file_system.room = room;
    EXPECT_EQ(failure_of([&] { repair(); }), 21) << room;
    file_system.room = -1;
    EXPECT_EQ(all_bytes(folder), broken) << room;
    EXPECT_EQ(names_in(folder), names) << room;
  }
  EXPECT_EQ(repair().kept, 1u);
}

// A backup is made under a temporary name and takes its own only when
// whole and synced: the copies, the folder's sync, the rename, then the
// drive's folder's sync, before any part is changed.
TEST_F(StoreCheckTest, TheBackupTakesItsNameOnlyWhenWholeAndSynced) {
  store_records(2);
  set_length(3, 78 + 10);
  file_system.log.clear();
  repair();
  std::vector<std::string> changes;
  for (const std::string& entry : file_system.log) {
    if (entry.rfind("close ", 0) != 0) changes.push_back(entry);
  }
  ASSERT_GE(changes.size(), 22u);
  EXPECT_EQ(changes[0], "make folder BACKUP-TEST.unfinished");
  EXPECT_EQ(changes[1], "create PART11.CLM");
  EXPECT_EQ(changes[19], "sync folder BACKUP-TEST.unfinished");
  EXPECT_EQ(changes[20], "rename BACKUP-TEST.unfinished BACKUP-TEST");
  EXPECT_EQ(changes[21], "sync folder " + folder.filename().string());
  EXPECT_EQ(changes[22], "truncate PART11.CLM");
  EXPECT_EQ(names_in(folder / "BACKUP-TEST"),
            (std::vector<std::string>{"PART11.CLM", "PART22.CLM", "PART33.CLM", "PART44.CLM",
                                      "PART55.CLM", "PART66.CLM"}));
  EXPECT_FALSE(std::filesystem::exists(folder / "BACKUP-TEST.unfinished"));
}

TEST_F(StoreCheckTest, DamagedAmountsAreFoundInEveryPart) {
  store_records(3);
  std::string part1 = bytes(1);
  part1.replace(93 + 59, 8, encode_double(std::nan("")));  // billing file 2, total charges
  write(1, part1);
  std::string part3 = bytes(3);
  part3.replace(2 * 78 + 18 + 26, 8, encode_double(-1e300));  // billing file 3, line 6 own
  write(3, part3);

  const StoreReport report = check();
  ASSERT_EQ(report.damaged.size(), 2u);
  EXPECT_EQ(report.damaged[0].billing_file, 2u);
  EXPECT_EQ(report.damaged[0].kind, FieldKind::total_charges);
  EXPECT_TRUE(std::isnan(report.damaged[0].value));
  EXPECT_EQ(report.damaged[1].billing_file, 3u);
  EXPECT_EQ(report.damaged[1].kind, FieldKind::line_own);
  EXPECT_EQ(report.damaged[1].line, 6);
  EXPECT_EQ(report.damaged[1].value, -1e300);
  EXPECT_TRUE(report.shape.agrees());
  EXPECT_FALSE(report.sound());
}

// The check and the report program's pass take the same bills as damaged:
// the amounts that fit single precision but no save writes (1e15, +-1e38,
// 999999.995, which rounds to a million) as well as NaN and infinity, and
// not an amount at the very ends of the range.
TEST_F(StoreCheckTest, TheCheckAndTheReadersPassAgreeOnWhatIsDamaged) {
  const struct {
    double value;
    bool damaged;
  } cases[] = {{1e15, true},           {1e38, true},       {-1e38, true},
               {999999.995, true},     {-999999.995, true}, {std::nan(""), true},
               {HUGE_VAL, true},       {999999.99, false},  {-999999.994, false},
               {0.01, false}};
  for (const auto& c : cases) {
    BillingFile file = sample_file();
    file.line(5).insurance_payment = c.value;
    append(file);
  }
  files.close_file(0);
  std::vector<std::uint64_t> checked;
  for (const DamagedAmount& amount : check().damaged) checked.push_back(amount.billing_file);

  std::vector<std::uint64_t> passed;
  StoreReader reader(file_system, drives);
  reader.open("C:");
  reader.read_all([&](const StoredRecord& record) {
    FileFigures figures;
    if (classify_record(record, figures) == RecordKind::damaged) {
      passed.push_back(static_cast<std::uint64_t>(record.number));
    }
  });
  reader.close();

  std::vector<std::uint64_t> expected;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].damaged) expected.push_back(i + 1);
  }
  EXPECT_EQ(checked, expected);
  EXPECT_EQ(passed, expected);
}

// Six parts that agree on one billing file more than a store holds: the
// program's count, the reader and the check all refuse it, by one rule;
// the repair keeps the first 32767 and moves the last record of every part
// into the backup. One fewer is sound everywhere.
TEST_F(StoreCheckTest, TheLimitIsOneRuleForTheProgramTheReaderAndTheCheck) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  for (const std::uint64_t records : {std::uint64_t{32767}, std::uint64_t{32768}}) {
    SCOPED_TRACE(records);
    set_records(records);
    const bool beyond = records > 32767;
    EXPECT_EQ(failure_of([&] { open_and_count(); }), beyond ? 34 : 0);
    files.close_file(0);
    StoreReader reader(file_system, drives);
    EXPECT_EQ(failure_of([&] { reader.open("C:"); }), beyond ? 34 : 0);
    reader.close();
    const StoreReport report = check();
    EXPECT_EQ(report.sound(), !beyond);
    EXPECT_EQ(report.beyond_limit(), beyond);
    const Run run = command({"--check", "C"});
    EXPECT_EQ(run.code, beyond ? 1 : 0) << run.out;
    const std::string limit_line =
        "Limit: more than the 32767 billing files a store holds; claimpad and tallyrun stop on "
        "it with run-time error 34\n";
    EXPECT_EQ(run.out.find(limit_line) != std::string::npos, beyond) << run.out;
    if (beyond) {
      EXPECT_NE(run.out.find("State: not sound; claimpad --repair C keeps 32767 billing files\n"),
                std::string::npos)
          << run.out;
    }
  }
  const RepairReport repaired = repair();
  EXPECT_EQ(repaired.kept, 32767u);
  for (int part = 0; part < 6; ++part) {
    EXPECT_EQ(repaired.moved_aside[part], static_cast<std::uint64_t>(record_lengths[part]));
    EXPECT_EQ(bytes(part + 1).size(), 32767u * record_lengths[part]);
  }
  EXPECT_TRUE(check().sound());
  EXPECT_EQ(open_and_count(), 32767);
  std::filesystem::current_path(previous);
}

// A repair cuts a broken store to what all six parts hold whole, and keeps
// every damaged amount of the records it keeps, byte for byte: only the
// user, typing it again, changes an amount.
TEST_F(StoreCheckTest, ARepairNeverChangesAnAmount) {
  store_records(3);
  std::string part1 = bytes(1);
  part1.replace(93 + 59, 8, encode_double(std::nan("")));  // billing file 2, total charges
  write(1, part1);
  std::string part4 = bytes(4);
  part4.replace(52 + 44, 8, encode_double(1e15));  // billing file 2, line 9 own
  write(4, part4);
  set_length(1, 3 * 93 + 40);  // a torn fourth record: the store needs a repair
  const RepairReport report = repair();
  EXPECT_FALSE(report.backup_folder.empty());
  EXPECT_EQ(report.kept, 3u);
  EXPECT_EQ(bytes(1), part1.substr(0, 3 * 93));
  EXPECT_EQ(bytes(4), part4);
  EXPECT_EQ(check().damaged.size(), 2u) << "still told as damaged";
}

// A sound store (or none at all) is left as it is by a repair; a store the
// program holds can be neither checked nor repaired, and stays as it was.
TEST_F(StoreCheckTest, ASoundStoreIsLeftAloneAndAHeldOneIsRefused) {
  EXPECT_TRUE(check().empty());
  EXPECT_TRUE(check().sound());
  EXPECT_TRUE(repair().backup_folder.empty());
  EXPECT_EQ(names_in(folder), std::vector<std::string>{});
  store_records(2);
  EXPECT_TRUE(check().sound());
  EXPECT_TRUE(repair().backup_folder.empty());
  EXPECT_FALSE(std::filesystem::exists(folder / "BACKUP-TEST"));

  set_length(1, 2 * 93 + 5);
  const StoreBytes broken = all_bytes(folder);
  const int holder = posix_file_system().open_exclusive((folder / "PART33.CLM").string()).value;
  ASSERT_GE(holder, 0);
  EXPECT_EQ(failure_of([&] { check(); }, ErrorSite::open_random), 21);
  EXPECT_EQ(failure_of([&] { repair(); }, ErrorSite::open_random), 21);
  posix_file_system().close(holder);
  EXPECT_FALSE(std::filesystem::exists(folder / "BACKUP-TEST"));
  EXPECT_EQ(all_bytes(folder), broken);
  EXPECT_EQ(repair().kept, 2u) << "nothing was left held";
}

TEST_F(StoreCheckTest, TheCommandsPrintTheStateAndExitByIt) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);  // DRIVE.DAT lies here
  store_records(3);
  set_length(1, 3 * 93 + 47);
  const std::string shown = folder.string() + "/";
  const auto has = [](const std::string& text, const std::string& line) {
    return text.find(line + "\n") != std::string::npos;
  };

  Run run = command({"--check", "C"});
  EXPECT_EQ(run.code, 1) << run.out << run.err;
  EXPECT_TRUE(has(run.out, "Store on drive C, in " + shown + ":")) << run.out;
  EXPECT_TRUE(has(run.out, "  PART11.CLM         326 bytes  3 records of 93 and 47 bytes more"))
      << run.out;
  EXPECT_TRUE(has(run.out, "Parts: they disagree: " + shown +
                               "PART11.CLM is 326 bytes (3 records of 93 and 47 bytes more) "
                               "while the other parts hold 3 records"))
      << run.out;
  EXPECT_TRUE(has(run.out, "Journal: none")) << run.out;
  EXPECT_TRUE(has(run.out, "Damaged amounts: none")) << run.out;
  EXPECT_TRUE(has(run.out, "State: not sound; claimpad --repair C keeps 3 billing files"))
      << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(std::filesystem::exists("DRIVE.DAT")) << "a check makes nothing";

  run = command({"--repair", "c:"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("Backup: " + shown + "BACKUP-"), std::string::npos) << run.out;
  EXPECT_TRUE(has(run.out, "Kept: 3 billing files, records 1 to 3 of every part")) << run.out;
  EXPECT_TRUE(has(run.out, "Moved aside into the backup: PART11.CLM 47 bytes")) << run.out;

  write_file_bytes("DRIVE.DAT", "c");
  run = command({"--check"});
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_TRUE(has(run.out, "Parts: they agree: 3 billing files")) << run.out;
  EXPECT_TRUE(has(run.out, "State: sound")) << run.out;

  const int holder = posix_file_system().open_exclusive((folder / "PART11.CLM").string()).value;
  run = command({"--check"});
  posix_file_system().close(holder);
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.err, "claimpad: the store cannot be checked: flock " + shown +
                         "PART11.CLM: Resource temporarily unavailable\n");

  const struct {
    std::vector<std::string> arguments;
    const char* drive_file;  // nullptr: none
    std::string err;
  } refused[] = {
      {{"--check", "D"}, "C", "claimpad: D is no drive: give A, B or C\n"},
      {{"--repair", "CC"}, "C", "claimpad: CC is no drive: give A, B or C\n"},
      {{"--check", "C", "C"}, "C", "claimpad: --check takes at most a drive (try --help)\n"},
      {{"--check"}, nullptr,
       "claimpad: DRIVE.DAT names no data drive; give one: claimpad --check C\n"},
      {{"--repair"}, "x",
       "claimpad: DRIVE.DAT names no data drive; give one: claimpad --repair C\n"},
      {{"--check", "A"}, "C", "claimpad: no store on drive A: A does not exist\n"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.err);
    std::filesystem::remove("DRIVE.DAT");
    if (c.drive_file != nullptr) write_file_bytes("DRIVE.DAT", c.drive_file);
    run = command(c.arguments);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(std::filesystem::exists("DRIVE.DAT"), c.drive_file != nullptr);
    EXPECT_FALSE(std::filesystem::exists("A"));
  }
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace claimpad
