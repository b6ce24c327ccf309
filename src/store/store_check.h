// The store of a drive folder looked at and mended without the screens:
// what it holds, read without writing anything, and the repair that cuts
// every part back to the records all six hold whole.
//
// Both take the six parts through the FileSystem seam with its rules (no
// links, no other user's files, a lock for as long as they are open): the
// check shares them with readers, so it is refused while the program has
// the store open; the repair holds them exclusively.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/billing_layout.h"
#include "store/journal.h"
#include "store/store_shape.h"

namespace claimpad {

class FileSystem;

// An amount that no save writes (damaged_amount.h): not a number, beyond
// single precision, or outside +-999,999.99 once rounded to the cent.
struct DamagedAmount {
  std::uint64_t billing_file;  // from 1
  FieldKind kind;              // total charges, a line's insurance or own payment
  int line;                    // the payment line, 0 for the total charges
  double value;
};

struct StoreReport {
  StoreShape shape;
  JournalState journal = JournalState::none;
  // For an unusable journal: what is wrong with it.
  std::string journal_fault;
  // For a whole journal: the shape its rollback gives back.
  std::optional<StoreShape> after_rollback;
  // In the whole records of every part, in part and record order.
  std::vector<DamagedAmount> damaged;

  // No part file at all: a store that has never held anything.
  bool empty() const { return shape.all_missing() && journal == JournalState::none; }
  // The parts agree on more billing files than a store holds.
  bool beyond_limit() const { return shape.agrees() && beyond_store_limit(shape.common_records()); }
  // What the programs open and read as it is: the parts agree within the
  // limit, no journal, and no amount is damaged.
  bool sound() const {
    return empty() || (shape.agrees() && !beyond_limit() && journal == JournalState::none &&
                       damaged.empty());
  }
};

// Reads the store in `folder` and writes nothing. RunTimeError 21 (at the
// open) with the system's cause when a part or the journal cannot be read.
StoreReport check_store(FileSystem& files, const std::string& folder);

struct RepairReport {
  // The folder the parts were copied to; empty when the store was sound (or
  // empty) and nothing was done.
  std::string backup_folder;
  std::vector<std::string> backed_up;  // the names copied there
  // Found, and rolled back, discarded, or (unusable) set aside unread.
  JournalState journal = JournalState::none;
  std::uint64_t kept = 0;                     // the billing files kept
  std::array<std::uint64_t, part_count> moved_aside{};  // bytes cut from each part
  std::array<bool, part_count> made{};                  // parts that were missing, made empty
  // The seventh part (follow-up data), brought to the records kept: the
  // bytes cut from it, and the blank records it was given.
  std::uint64_t follow_up_cut = 0;
  std::uint64_t follow_up_padded = 0;
};

// Repairs the store in `folder`. First every part there (and a journal) is
// copied into a new folder `backup_name` inside it (0700, files 0600) and
// made durable; then a whole journal is rolled back (one that is not whole
// discarded, and one that no save of this store wrote set aside without
// rolling it back: it is in the backup), missing parts are made empty, and every part is cut to the
// records all six hold whole (the first max_billing_files of them when
// they hold more), and synced. A store whose parts agree within the limit
// and has no journal is left as it is. RunTimeError 21 with the system's cause when the store cannot be
// had or the copy fails; nothing is changed before the copy is whole.
RepairReport repair_store(FileSystem& files, const std::string& folder,
                          const std::string& backup_name);

}  // namespace claimpad
