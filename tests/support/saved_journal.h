// Journals made by hand for the store tests: what a save of record k saves
// of parts that hold `before`, and the bytes of a journal of the first
// format (no CRCs of the new pieces), as a program before them wrote it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "store/journal_bytes.h"

namespace claimpad::testing {

// What a save of record `k` (from 1) that writes `after` (the new record of
// each part) keeps of parts that hold `before`.
SavedParts saved_for(const std::array<std::string, part_count>& before, std::uint64_t k,
                     const std::array<std::string, part_count>& after);

// The bytes of a journal of the first format (mark CLMJRNL1) for `parts`.
std::string first_format_journal(const SavedParts& parts);

}  // namespace claimpad::testing
