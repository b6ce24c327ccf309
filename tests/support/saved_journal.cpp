/*
 * Works out what a save has to remember of each part and lays that out as journal bytes. saved_for
 * makes the SavedParts and first_format_journal writes them without their new_pieces.
 */
#include "support/saved_journal.h"

#include <algorithm>

namespace claimpad::testing {

namespace {

void put_le(std::string& out, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

// `k` must be at least 1, as k - 1 is unsigned and would wrap.
SavedParts saved_for(const std::array<std::string, part_count>& before, std::uint64_t k,
                     const std::array<std::string, part_count>& after) {
  SavedParts parts;
  for (int i = 0; i < part_count; ++i) {
    const auto record_length = static_cast<std::uint64_t>(part_files[i].record_length);
    SavedPart& part = parts[i];
    part.length = before[i].size();
    part.offset = (k - 1) * record_length;
    // A record past the end has no old bytes to keep, and substr would throw beyond it. A partial
    // one keeps its tail: with 93-byte records, k = 3 and 200 bytes, 14 from offset 186.
    if (part.offset < part.length) {
      part.bytes = before[i].substr(static_cast<std::size_t>(part.offset),
                                    static_cast<std::size_t>(record_length));
    }
    part.new_pieces = piece_checksums(part.offset, after[i]);
  }
  return parts;
}

std::string first_format_journal(const SavedParts& parts) {
  std::string out = "CLMJRNL1";
  put_le(out, 6, 4);
  for (int i = 0; i < 6; ++i) {
    put_le(out, static_cast<std::uint64_t>(part_files[i].record_length), 4);
    put_le(out, parts[i].length, 8);
    put_le(out, parts[i].offset, 8);
    put_le(out, parts[i].bytes.size(), 4);
    out += parts[i].bytes;
  }
  // The checksum covers all bytes before it, so it comes last.
  put_le(out, journal_checksum(out), 4);
  return out;
}

}  // namespace claimpad::testing
