// The rollback journal of the store: what a write is about to change, kept
// beside the part files until the write is whole.
//
// Before a write touches any part, the journal (PARTS.JNL in the drive
// folder) is written: each part's length and the bytes of the record about
// to change, with a checksum. It is synced, and so is its folder. Then the
// parts are written and synced, and removing the journal (and syncing the
// folder) is the moment the write counts. A journal met at the next open is
// whole or it is not: a whole one is rolled back, so every part gets its old
// bytes and length back; one that is not whole was cut short before its
// sync, when no part had been touched yet, and is discarded. The format is
// in docs/journal-format.md.
//
// Encoding and decoding are plain functions on bytes; everything else works
// through the FileSystem seam on parts that the caller holds open, and
// raises RunTimeError 21 (12 for a write that came up short) at the site it
// is given, with what the system said.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "store/billing_layout.h"

namespace claimpad {

class FileSystem;

// Not a part file's name: the six parts keep their layout byte for byte.
inline constexpr const char* journal_name = "PARTS.JNL";

// What the journal keeps of one part.
struct SavedPart {
  std::uint64_t length = 0;  // the part's length before the write
  std::uint64_t offset = 0;  // where the record about to change begins
  std::string bytes;         // its bytes before the write, as far as the part reached

  bool operator==(const SavedPart&) const = default;
};
using SavedParts = std::array<SavedPart, part_count>;

std::string encode_journal(const SavedParts& parts);
// The checksum a journal ends with: the CRC-32 that zlib computes.
std::uint32_t journal_checksum(std::string_view bytes);
// The saved parts of a whole journal; nothing for bytes that are not one:
// cut short, changed, too long, or for parts of another layout.
std::optional<SavedParts> decode_journal(std::string_view bytes);

// A part the caller holds open, by its handle in the FileSystem.
struct OpenPart {
  int handle = -1;
  std::string path;
};
using OpenParts = std::array<OpenPart, part_count>;

// The journal that lies beside a part file.
std::string journal_path_beside(const std::string& part_path);

// What the journal must keep of each part before its record at `offsets`
// (a byte offset for each part) changes.
SavedParts save_parts(FileSystem& files, const OpenParts& parts,
                      const std::array<std::uint64_t, part_count>& offsets, ErrorSite site);
// Makes the journal and syncs it and its folder. When that fails, what was
// made of it is removed again as far as the system lets.
void write_journal(FileSystem& files, const std::string& path, const SavedParts& saved,
                   ErrorSite site);
// Gives every part its saved bytes and length back, and syncs it.
void restore_parts(FileSystem& files, const OpenParts& parts, const SavedParts& saved,
                   ErrorSite site);
// Removes the journal and syncs its folder.
void remove_journal(FileSystem& files, const std::string& path, ErrorSite site);

enum class JournalState { none, torn, whole };

// What lies at `path`, read without writing anything; `saved` gets the
// content of a whole journal. A journal that cannot be opened (a link,
// another user's) or read raises.
JournalState read_journal(FileSystem& files, const std::string& path, SavedParts* saved,
                          ErrorSite site);
// For the open of the store for writing, with all six parts held: rolls a
// whole journal back, discards one that is not whole, and makes either
// durable. Says what it found.
JournalState recover_journal(FileSystem& files, const std::string& path, const OpenParts& parts,
                             ErrorSite site);

}  // namespace claimpad
