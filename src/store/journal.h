// The rollback journal of the store: what a write is about to change, kept
// beside the part files until the write is whole.
//
// Before a write touches any part, the journal (PARTS.JNL in the drive
// folder) is written: each part's length, the bytes of the record about to
// change and a CRC of each 512-byte piece of its new bytes, with a checksum
// over all (journal_bytes.h). It is synced, and so is its folder. Then the
// parts are written and synced, and removing the journal (and syncing the
// folder) is the moment the write counts. A journal met at the next open is
// whole or it is not. One that is not whole was cut short before its sync,
// when no part had been touched yet, and is discarded. A whole one is rolled
// back, so every part gets its old bytes and length back, but only when it
// describes one store and was written for this one: every part no shorter
// than before the save and no longer than after it, and each piece of each
// record it names holding its old bytes or its new ones. Any other journal
// no save of this store wrote: it is left as it is, with the parts, and the
// store refused. The format is in docs/journal-format.md.
//
// Everything here works through the FileSystem seam on parts that the
// caller holds open, and raises RunTimeError 21 (12 for a write that came
// up short) at the site it is given, with what the system said.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "store/billing_layout.h"
#include "store/journal_bytes.h"

namespace claimpad {

class FileSystem;

// Not a part file's name: the six parts keep their layout byte for byte.
inline constexpr const char* journal_name = "PARTS.JNL";

// A part the caller holds open, by its handle in the FileSystem (-1 for a
// part that is missing). The seventh (follow_up_index) is held only by a
// store that has it or is making it; a save names it then.
struct OpenPart {
  int handle = -1;
  std::string path;
};
using OpenParts = std::array<OpenPart, most_parts>;

// The journal that lies beside a part file.
std::string journal_path_beside(const std::string& part_path);

// What the journal must keep of each part before its record at `offsets`
// (a byte offset for each part) changes to `new_records`; the seventh only
// when it is held.
SavedParts save_parts(FileSystem& files, const OpenParts& parts,
                      const std::array<std::uint64_t, most_parts>& offsets,
                      const std::array<std::string_view, most_parts>& new_records,
                      ErrorSite site);
// Makes the journal and syncs it and its folder. When that fails, what was
// made of it is removed again as far as the system lets.
void write_journal(FileSystem& files, const std::string& path, const SavedParts& saved,
                   ErrorSite site);
// Gives every part the journal names its saved bytes and length back, and
// syncs it. A seventh part that the save made (saved empty) is removed.
void restore_parts(FileSystem& files, const OpenParts& parts, const SavedParts& saved,
                   ErrorSite site);
// Removes the journal and syncs its folder.
void remove_journal(FileSystem& files, const std::string& path, ErrorSite site);

// none: no journal; torn: one that is not whole; whole: one to roll back;
// unusable: one that no save of this store wrote, neither rolled back nor
// removed.
enum class JournalState { none, torn, whole, unusable };

struct JournalFound {
  JournalState state = JournalState::none;
  JournalFormat format = JournalFormat::pieces;
  SavedParts saved{};  // for a whole journal
  std::string why{};   // for an unusable one: what is wrong with it
};

// What lies at `path`, beside the parts the caller holds open (shared or
// exclusive), read without writing anything. A journal that cannot be
// opened (a link, another user's) or read raises.
JournalFound find_journal(FileSystem& files, const std::string& path, const OpenParts& parts,
                          ErrorSite site);
// For the open of the store for writing, with every part held: rolls a
// whole journal back, discards one that is not whole, and makes either
// durable; leaves an unusable one and the parts as they are. Says what it
// found.
JournalFound recover_journal(FileSystem& files, const std::string& path, const OpenParts& parts,
                             ErrorSite site);

// The line on standard error for a store refused over an unusable journal.
std::string unusable_journal_notice(const std::string& journal_path, const JournalFound& found,
                                    std::string_view drive_prefix);

}  // namespace claimpad
