// The bytes of the rollback journal: what it keeps of each part, written and
// read back. Plain functions on bytes; the work on the files is journal.h.
// The format, both of its versions, is in docs/journal-format.md.
//
// The journal names how many parts it covers (the store's part count), and
// for each part the length before the save, the place of the record about to
// change, its old bytes, and a CRC-32 of each 512-byte piece of the record's
// new bytes: the piece a power loss may leave old or new on its own, so the
// rollback can tell the store the journal was written for from any other.
// The first format (mark CLMJRNL1) has no such CRCs and is still read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/billing_layout.h"

namespace claimpad {

// The unit a power loss may tear a write into.
inline constexpr std::uint64_t sector_size = 512;

// What the journal keeps of one part.
struct SavedPart {
  std::uint64_t length = 0;  // the part's length before the write
  std::uint64_t offset = 0;  // where the record about to change begins
  std::string bytes;         // its bytes before the write, as far as the part reached
  // The CRC-32 of each piece of the record's new bytes, piece by piece
  // (record_pieces); empty in a journal of the first format.
  std::vector<std::uint32_t> new_pieces{};
  // False for a part that the journal does not name: the seventh of a store
  // that has none, and always in a journal of the first format (it names
  // six). The rollback leaves it alone.
  bool named = true;

  bool operator==(const SavedPart&) const = default;
};

// What a journal keeps of every part: the six, named always, and the
// seventh (the follow-up data), named only by the save of a store that has
// it or makes it.
struct SavedParts {
  std::array<SavedPart, most_parts> entries;

  SavedParts() { entries[follow_up_index].named = false; }
  SavedPart& operator[](std::size_t i) { return entries[i]; }
  const SavedPart& operator[](std::size_t i) const { return entries[i]; }
  auto begin() { return entries.begin(); }
  auto end() { return entries.end(); }
  auto begin() const { return entries.begin(); }
  auto end() const { return entries.end(); }
  // The parts the journal names: 6 or 7.
  int count() const { return entries[follow_up_index].named ? most_parts : part_count; }

  bool operator==(const SavedParts&) const = default;
};

// Which format a journal's bytes are in.
enum class JournalFormat { first = 1, pieces = 2 };

// One 512-byte piece of a record: the bytes [begin, end) of its part that
// lie in one sector.
struct RecordPiece {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};
// The pieces of the record of `record_length` bytes at `offset`, in order.
std::vector<RecordPiece> record_pieces(std::uint64_t offset, int record_length);
// The CRC-32 of each piece of `record` (the new bytes at `offset`).
std::vector<std::uint32_t> piece_checksums(std::uint64_t offset, std::string_view record);

// The journal of the current format.
std::string encode_journal(const SavedParts& parts);
// The checksum a journal ends with: the CRC-32 that zlib computes.
std::uint32_t journal_checksum(std::string_view bytes);

// What the bytes of a journal are.
struct DecodedJournal {
  enum class Kind {
    // Not a whole journal (cut short or changed: its checksum is wrong), or
    // one of the first format of another shape. Written before any part was
    // touched, it is discarded.
    not_whole,
    // Sealed and of its format's shape: it may be rolled back.
    whole,
    // Sealed with a right checksum, of the current format, but saying what
    // no save of this store writes: it is neither rolled back nor removed.
    // `why` says what is wrong with it.
    unusable,
  };
  Kind kind = Kind::not_whole;
  JournalFormat format = JournalFormat::pieces;
  SavedParts parts{};
  std::string why{};
};
DecodedJournal decode_journal(std::string_view bytes);

// The length of the largest journal this store writes, in either format.
std::size_t largest_journal();

}  // namespace claimpad
