// How the six part files of a store stand against each other: how many
// whole records each holds, and whether they agree.
//
// A sound store holds the same whole number of records in every part. Any
// other shape is damage (a save torn by an older program, a part copied on
// its own, a disk that ran full): the store refuses to open it, the store
// check reports it, and a repair cuts every part to the records that all
// six hold whole.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/billing_layout.h"

namespace claimpad {

struct PartShape {
  bool missing = false;      // no such file: it holds nothing
  std::uint64_t length = 0;  // in bytes
  std::uint64_t records = 0; // whole records
  std::uint64_t spare = 0;   // bytes past the last whole record
};

struct StoreShape {
  std::array<PartShape, part_count> parts;
  // The seventh part, of the follow-up data. Missing or empty, the store
  // has none, and the six alone must agree; holding anything, it must hold
  // the same whole number of records as they do.
  PartShape follow_up{true};

  bool has_follow_up() const { return !follow_up.missing && follow_up.length > 0; }
  // Part 0 to 5, or the seventh (follow_up_index).
  const PartShape& part(int i) const { return i < part_count ? parts[i] : follow_up; }

  // Every part is there and holds the same whole number of records.
  bool agrees() const;
  // Whether no part is there at all.
  bool all_missing() const;
  // The records that all six hold whole (a missing part holds none).
  std::uint64_t common_records() const;
  // What a repair keeps: the common records, up to the most a store holds.
  std::uint64_t kept_records() const;
  // The part out of line (0 to 5): missing, with spare bytes, or holding
  // another number of records than most parts do; when the six agree, the
  // seventh (follow_up_index) when it holds anything out of line with them.
  // -1 when they agree.
  int odd_part() const;
};

// Whether a store of this many billing files holds more than a store may
// (max_billing_files, so that a count fits a 16-bit integer). The one rule
// of the limit: the program's count and the reader stop on such a store
// with RunTimeError 34 (check_store_limit), the check calls it not sound,
// and a repair keeps the first max_billing_files.
bool beyond_store_limit(std::uint64_t records);
// RunTimeError 34 (at the count) for a count beyond the limit.
void check_store_limit(std::uint64_t records);

// The shape of parts of these lengths (nothing for a missing part), and of
// the seventh part.
StoreShape shape_of(const std::array<std::optional<std::uint64_t>, part_count>& lengths,
                    std::optional<std::uint64_t> follow_up_length = std::nullopt);

// One line on the part out of line, such as "C/PART22.CLM is 4096 bytes (52
// records of 78 and 40 bytes more) while the other parts hold 53 records";
// `folder` is what comes before the part's name ("C/").
std::string describe_disagreement(const StoreShape& shape, const std::string& folder);

// "3 records of 93 and 47 bytes more", "0 records", "missing".
std::string describe_part(const StoreShape& shape, int part);

// Why a store cannot be opened as it stands, as the line on standard error
// says it: parts that disagree (`part_path` is one of them, as opened), or a
// journal of a save that only claimpad may roll back.
std::string disagreement_notice(const StoreShape& shape, const std::string& part_path,
                                std::string_view drive_prefix);
std::string unfinished_save_notice(const std::string& journal_path);

// A store refused: RunTimeError 21 at the open, its notice "store refused:
// " and why. The caller closes what it opened first.
[[noreturn]] void refuse_store(std::string why);

}  // namespace claimpad
