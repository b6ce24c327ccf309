// The power-loss model on small hand-made logs, and the recording file
// system that makes the logs: what a state may hold, and what it never may.

#include "support/power_loss_states.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/pass_through_file_system.h"
#include "support/recording_file_system.h"
#include "support/temporary_folder.h"

namespace claimpad::testing {
namespace {

namespace fs = std::filesystem;

using Names = std::set<std::string>;

// The makers from here to rename build one log entry each, so a test can spell out a log by hand.
// Fields not named keep their defaults. Paths are relative to the root of the image and use
// forward slashes, as in "D/F".
DiskOperation make(const std::string& path) {
  return {.kind = DiskOperation::make_file, .path = path};
}
DiskOperation make_folder(const std::string& path) {
  return {.kind = DiskOperation::make_folder, .path = path};
}
// The bytes land at offset, which may lie past the end of the file; the gap then reads as NULs.
DiskOperation write(const std::string& path, std::uint64_t offset, std::string bytes) {
  return {.kind = DiskOperation::write, .path = path, .offset = offset, .bytes = std::move(bytes)};
}
// The new length travels in the offset field; a truncate entry has no length field of its own.
DiskOperation cut(const std::string& path, std::uint64_t length) {
  return {.kind = DiskOperation::truncate, .path = path, .offset = length};
}
DiskOperation sync(const std::string& path) {
  return {.kind = DiskOperation::sync_file, .path = path};
}
// An empty path stands for the root folder of the image, so sync_folder("") makes the top-level
// names last.
DiskOperation sync_folder(const std::string& path) {
  return {.kind = DiskOperation::sync_folder, .path = path};
}
// The old name goes in path and the new one in to. Later entries of a log must use the new name.
DiskOperation rename(const std::string& from, const std::string& to) {
  return {.kind = DiskOperation::rename, .path = from, .to = to};
}

// Reduces each state possible after the last entry of the log to its set of names. States that
// differ only in file contents fall together, so a test on names need not care which bytes were
// kept.
std::set<Names> names_left(const DiskImage& before, const DiskLog& log) {
  std::set<Names> out;
  for (const DiskImage& image : crash_states(before, log, log.size()).images) {
    Names names;
    for (const auto& entry : image.entries) names.insert(entry.first);
    out.insert(names);
  }
  return out;
}

// The different contents one path may have after the whole log, with "(missing)" for states that
// lack the name. The path must be a file: a folder's entry holds no string, and dereferencing it
// would be undefined.
std::set<std::string> contents_of(const DiskImage& before, const DiskLog& log,
                                  const std::string& path, const StateBounds& bounds = {}) {
  std::set<std::string> out;
  for (const DiskImage& image : crash_states(before, log, log.size(), bounds).images) {
    const auto found = image.entries.find(path);
    out.insert(found == image.entries.end() ? "(missing)" : *found->second);
  }
  return out;
}

// Builds an image from names and contents. A string makes a file with those bytes, std::nullopt a
// folder.
DiskImage holding(
    std::initializer_list<std::pair<const std::string, std::optional<std::string>>> entries) {
  return DiskImage{entries};
}

// The write covers three whole sectors and leaves the length alone, so each sector is old or new
// on its own: 2 * 2 * 2 = 8 states, few enough to list without sampling.
TEST(PowerLossStates, UnsyncedBytesAreLostOrKeptInAnySubsetOfTheirSectors) {
  const std::string old_bytes(3 * sector_size, 'o');
  const DiskImage before = holding({{"F", old_bytes}});
  const DiskLog log = {write("F", 0, std::string(3 * sector_size, 'n'))};
  const std::set<std::string> left = contents_of(before, log, "F");
  EXPECT_EQ(left.size(), 8u);
  EXPECT_FALSE(crash_states(before, log, log.size()).sampled);
  for (int mask = 0; mask < 8; ++mask) {
    std::string expected;
    for (int sector = 0; sector < 3; ++sector) {
      // Bit number sector of mask tells whether that sector was kept: mask 5 is binary 101, so
      // sectors 0 and 2 are new and sector 1 is old.
      expected += std::string(sector_size, (mask >> sector) & 1 ? 'n' : 'o');
    }
    EXPECT_TRUE(left.count(expected)) << "sectors " << mask;
  }
}

TEST(PowerLossStates, WhatWasSyncedStays) {
  const DiskImage before = holding({{"F", "old"}});
  const DiskLog log = {write("F", 0, "new and longer"), sync("F")};
  EXPECT_EQ(contents_of(before, log, "F"), std::set<std::string>{"new and longer"});
  // Before the sync, the sector and the length each lost or kept: the new
  // length with the old sector reads NULs past the old end, the old length
  // with the new sector the new bytes as far as the old end.
  EXPECT_EQ(contents_of(before, {log[0]}, "F"),
            (std::set<std::string>{"old", "new and longer",
                                   std::string("old") + std::string(11, '\0'), "new"}));
}

// A cut changes only the length, so there are just two outcomes, 10 bytes or 4. The sync leaves
// the second alone.
TEST(PowerLossStates, ACutThatWasNotSyncedMayBeLost) {
  const DiskImage before = holding({{"F", "0123456789"}});
  EXPECT_EQ(contents_of(before, {cut("F", 4)}, "F"), (std::set<std::string>{"0123456789", "0123"}));
  EXPECT_EQ(contents_of(before, {cut("F", 4), sync("F")}, "F"), std::set<std::string>{"0123"});
}

// Within one folder the changes that last are a leading run of those made: B never stands without
// A. A folder's sync settles only the names directly in it, and changes in different folders
// combine freely, which gives the last case 2 * 2 = 4 sets.
TEST(PowerLossStates, NameChangesLastOnlyOnceTheirFolderIsSyncedAndInTheirOrder) {
  const struct {
    const char* what;
    DiskLog log;
    std::set<Names> left;
  } cases[] = {
      {"two files made, folder not synced", {make("A"), make("B")}, {{}, {"A"}, {"A", "B"}}},
      {"two files made, folder synced after the first",
       {make("A"), sync_folder(""), make("B")},
       {{"A"}, {"A", "B"}}},
      {"the file synced, its folder not", {make("A"), write("A", 0, "x"), sync("A")}, {{}, {"A"}}},
      {"a folder synced inside a folder that was not",
       {make_folder("D"), make("D/F"), sync_folder("D")},
       {{}, {"D", "D/F"}}},
      {"a folder and its file, only the outer folder synced",
       {make_folder("D"), make("D/F"), sync_folder("")},
       {{"D"}, {"D", "D/F"}}},
      {"the changes of two folders last apart",
       {make_folder("D"), sync_folder(""), make("D/F"), make("G")},
       {{"D"}, {"D", "D/F"}, {"D", "G"}, {"D", "D/F", "G"}}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(names_left({}, test.log), test.left) << test.what;
  }
}

// The order counts: the new bytes are synced under the temporary name before the rename, so
// whichever file OUT names is whole. The folder sync then settles the rename, and the temporary
// name is gone from every state.
TEST(PowerLossStates, ARenameOverAFileLeavesTheOldFileOrTheNewNeverNone) {
  const DiskImage before = holding({{"OUT", "old"}});
  const DiskLog log = {make("OUT.tmp"), write("OUT.tmp", 0, "new"), sync("OUT.tmp"),
                       rename("OUT.tmp", "OUT")};
  EXPECT_EQ(contents_of(before, log, "OUT"), (std::set<std::string>{"old", "new"}));
  DiskLog synced = log;
  synced.push_back(sync_folder(""));
  EXPECT_EQ(names_left(before, synced), std::set<Names>{{"OUT"}});
  EXPECT_EQ(contents_of(before, synced, "OUT"), std::set<std::string>{"new"});
}

TEST(PowerLossStates, AFolderRenamedTakesWhatItHoldsAlong) {
  const DiskLog made = {make_folder("T"), make("T/F"), write("T/F", 0, "x"), sync("T/F")};
  DiskLog whole = made;
  // T is synced under its old name, before the rename, and the root after it. With both settled,
  // one state is left.
  whole.insert(whole.end(), {sync_folder("T"), rename("T", "B"), sync_folder("")});
  EXPECT_EQ(names_left({}, whole), (std::set<Names>{{"B", "B/F"}}));
  DiskLog unsynced = made;
  unsynced.insert(unsynced.end(), {rename("T", "B"), sync_folder("")});
  // Without the sync of the folder itself, its file may be gone though the
  // new name lasted.
  EXPECT_EQ(names_left({}, unsynced), (std::set<Names>{{"B"}, {"B", "B/F"}}));
}

// A move between folders is two changes, a name taken from P and a name added to the root, and
// each may be lost alone. That gives 2 * 2 = 4 sets, among them one where the file has no name at
// all.
TEST(PowerLossStates, ARenameBetweenFoldersLastsInEachWithItsOwnSync) {
  const DiskImage before = holding({{"P", std::nullopt}, {"P/W", "book"}});
  const DiskLog moved = {rename("P/W", "W")};
  // Neither folder synced: in either, both or neither place.
  EXPECT_EQ(names_left(before, moved),
            (std::set<Names>{{"P", "P/W"}, {"P", "W"}, {"P", "P/W", "W"}, {"P"}}));
  DiskLog synced = moved;
  synced.push_back(sync_folder(""));
  // The root's sync makes W certain, but P was not synced, so P/W may still stand beside it.
  EXPECT_EQ(names_left(before, synced), (std::set<Names>{{"P", "W"}, {"P", "P/W", "W"}}));
  EXPECT_EQ(contents_of(before, synced, "W"), std::set<std::string>{"book"});
}

// Twenty sectors would give 2^20 = 1,048,576 subsets, so only some are tried. The 21 leading runs,
// from no sector to all 20, must be among them; the bounds below ask for at least one further
// subset and allow up to 32.
TEST(PowerLossStates, ManySectorsAreSampledWithEveryLeadingRunAndAllOrNothing) {
  const std::size_t sectors = 20;
  const DiskImage before = holding({{"F", std::string(sectors * sector_size, 'o')}});
  const DiskLog log = {write("F", 0, std::string(sectors * sector_size, 'n'))};
  EXPECT_TRUE(crash_states(before, log, log.size()).sampled);
  const std::set<std::string> left = contents_of(before, log, "F");
  EXPECT_GT(left.size(), sectors + 1);
  EXPECT_LE(left.size(), sectors + 1 + 32);
  for (std::size_t lead = 0; lead <= sectors; ++lead) {
    EXPECT_TRUE(left.count(std::string(lead * sector_size, 'n') +
                           std::string((sectors - lead) * sector_size, 'o')))
        << lead << " sectors first";
  }
}

// Old and new contents are both three bytes, so each file has two states and twelve files have
// 2^12 = 4096. A bound of 5000 lets all through; a bound of 100 forces sampling.
TEST(PowerLossStates, TooManyCombinationsAreSampledAndSaySo) {
  DiskImage before;
  DiskLog log;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "F" + std::to_string(i);
    before.entries[name] = "old";
    log.push_back(write(name, 0, "new"));
  }
  const StateBounds bounds{.combinations = 100};
  const CrashStates all = crash_states(before, log, log.size(), {.combinations = 5000});
  EXPECT_FALSE(all.sampled);
  EXPECT_EQ(all.images.size(), 4096u);
  const CrashStates some = crash_states(before, log, log.size(), bounds);
  EXPECT_TRUE(some.sampled);
  // The 14 are each of the twelve files kept alone, plus all lost and all kept.
  EXPECT_GE(some.images.size(), 12u + 2);
  EXPECT_LE(some.images.size(), 100u);
  // Each file alone kept, against all the others lost.
  for (int i = 0; i < 12; ++i) {
    DiskImage one = before;
    one.entries["F" + std::to_string(i)] = "new";
    EXPECT_NE(std::find(some.images.begin(), some.images.end(), one), some.images.end()) << i;
  }
}

// Writing "ab" at offset 2 of an empty file gives two NULs, a and b; the cut to 3 drops the b. The
// expected string needs its explicit length, since a plain literal would end at the first NUL.
TEST(PowerLossStates, EverythingKeptIsTheDiskAsTheProgramSawIt) {
  const DiskImage before = holding({{"OUT", "old"}, {"GONE", "x"}});
  const DiskLog log = {make_folder("D"),      make("D/F"),
                       write("D/F", 2, "ab"), cut("D/F", 3),
                       rename("OUT", "KEPT"), {.kind = DiskOperation::remove, .path = "GONE"}};
  EXPECT_EQ(everything_kept(before, log),
            holding({{"D", std::nullopt}, {"D/F", std::string("\0\0a", 3)}, {"KEPT", "old"}}));
}

// ------------------------------------------------------------- recorder

class RecordingTest : public ::testing::Test {
 protected:
  // The error_code form is used so that a failed removal cannot throw out of the destructor.
  ~RecordingTest() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root = make_temporary_folder("recording");
};

// One open_exclusive call yields two entries, the file made and its folder synced, both ahead of
// the write. The last argument of write_at is the offset, hence the 1 in the expected write.
TEST_F(RecordingTest, APartMadeIsLoggedBeforeTheFolderSyncOfTheRealOpen) {
  DiskRecorder recorder(root);
  RecordingFileSystem files(recorder);
  const int handle = files.open_exclusive((root / "P").string()).value;
  ASSERT_GE(handle, 0);
  ASSERT_EQ(files.write_at(handle, "abc", 3, 1).value, 3u);
  ASSERT_TRUE(files.sync(handle).ok());
  files.close(handle);
  EXPECT_EQ(recorder.log(), (DiskLog{make("P"), sync_folder(""), write("P", 1, "abc"), sync("P")}));
}

// A seam whose sync says it worked and never asks the kernel.
class SyncThatDoesNothing final : public PassThroughFileSystem {
 public:
  // A default FileStatus counts as success, as the ok() checks in the next test show.
  FileStatus sync(int) override { return {}; }
  FileStatus sync_folder(const std::string&) override { return {}; }
};

// The recorder sits above the lying seam. Both syncs report success to the caller, yet the log
// holds only the make, the write and the remove, so a sync that did nothing cannot make a state
// look settled.
TEST_F(RecordingTest, ASyncThatNeverReachedTheKernelIsNotInTheLog) {
  SyncThatDoesNothing lying;
  DiskRecorder recorder(root);
  RecordingFileSystem files(recorder, lying);
  const int handle = files.create_new((root / "J").string()).value;
  ASSERT_GE(handle, 0);
  ASSERT_EQ(files.write_at(handle, "x", 1, 0).value, 1u);
  EXPECT_TRUE(files.sync(handle).ok());
  EXPECT_TRUE(files.sync_folder(root.string()).ok());
  files.close(handle);
  EXPECT_TRUE(files.remove((root / "J").string()).ok());
  EXPECT_EQ(recorder.log(),
            (DiskLog{make("J"), write("J", 0, "x"), {.kind = DiskOperation::remove, .path = "J"}}));
}

// The recorder watches only the inner folder, while the file is made, written and synced in its
// parent. The calls themselves still work, but the log stays empty.
TEST_F(RecordingTest, CallsOutsideTheFolderAreLeftOut) {
  const fs::path inside = root / "inside";
  fs::create_directory(inside);
  DiskRecorder recorder(inside);
  RecordingFileSystem files(recorder);
  const int handle = files.create_new((root / "outside").string()).value;
  ASSERT_GE(handle, 0);
  ASSERT_EQ(files.write_at(handle, "x", 1, 0).value, 1u);
  ASSERT_TRUE(files.sync(handle).ok());
  files.close(handle);
  fs::create_directory(root / "other");
  EXPECT_EQ(recorder.log(), DiskLog{});
}

}  // namespace
}  // namespace claimpad::testing
