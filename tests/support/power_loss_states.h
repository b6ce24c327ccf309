// The states a power loss may leave on the disk, built from a log of what a
// durable action did (support/recording_file_system.h), under the model of
// docs/power-loss-model.md:
// - the bytes written to a file since its last fsync may be lost, kept, or
//   kept in any subset of their 512-byte sectors, and a change of its length
//   since then may be lost or kept;
// - a file or folder made, a name removed or renamed lasts only once its
//   folder is synced, and the changes to the names of one folder last in
//   the order they were made (any prefix of those not yet synced);
// - what was synced stays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/recording_file_system.h"

namespace claimpad::testing {

inline constexpr std::size_t sector_size = 512;

// What a folder holds, everything below it by path ("C/PART11.CLM"): the
// bytes of each file, nothing for a folder.
struct DiskImage {
  using Entries = std::map<std::string, std::optional<std::string>>;
  Entries entries;

  bool operator==(const DiskImage&) const = default;
  // The same image without the entries below `folder` (and the folder).
  DiskImage without(const std::string& folder) const;
  // Only the entries below `folder`, by their paths below it.
  DiskImage inside(const std::string& folder) const;
};

// Two unrelated 64-bit hashes of an image, to tell states already judged
// without keeping them.
using Fingerprint = std::pair<std::uint64_t, std::uint64_t>;
Fingerprint fingerprint(const DiskImage& image);

DiskImage read_image(const std::filesystem::path& root);
// Empties `root` and makes the image there: files 0600, folders 0700.
void write_image(const DiskImage& image, const std::filesystem::path& root);
// The first difference, as a line for a failure's message; empty when equal.
std::string difference(const DiskImage& found, const DiskImage& expected);

struct StateBounds {
  // Every combination of the choices below is taken while they number at
  // most this many at one crash point; beyond, a fixed sample of them: all
  // lost, all kept, each choice on its own against both, and seeded random
  // combinations up to this count.
  std::size_t combinations = 4096;
  // The sectors of one file's unsynced bytes: every subset while there are
  // at most this many, beyond that none, all, each leading run, and seeded
  // random subsets.
  std::size_t exhaustive_sectors = 10;
};

struct CrashStates {
  std::vector<DiskImage> images;  // distinct
  bool sampled = false;           // not every combination, or not every sector subset, was taken
};

// The states a power loss leaves when it strikes after the first
// `crash_point` operations of the log, on a disk that held `before`.
CrashStates crash_states(const DiskImage& before, const DiskLog& log, std::size_t crash_point,
                         const StateBounds& bounds = {});
// The disk as the program saw it after the whole log (nothing lost): what
// the real folder holds, when the log missed nothing.
DiskImage everything_kept(const DiskImage& before, const DiskLog& log);

}  // namespace claimpad::testing
