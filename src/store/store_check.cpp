#include "store/store_check.h"

#include "core/failure.h"
#include "store/billing_record.h"
#include "store/file_system.h"
#include "store/record_file.h"

namespace claimpad {

namespace {

constexpr ErrorSite site = ErrorSite::open_random;

// The parts of a folder, the six and the seventh when it is there, opened
// through the seam, closed when done.
class HeldParts {
 public:
  HeldParts(FileSystem& files, const std::string& folder) : files_(files) {
    for (int i = 0; i < most_parts; ++i) parts_[i].path = in_folder(folder, layout_of(i).name);
  }
  ~HeldParts() {
    for (OpenPart& part : parts_) {
      if (part.handle >= 0) files_.close(part.handle);
    }
  }
  HeldParts(const HeldParts&) = delete;
  HeldParts& operator=(const HeldParts&) = delete;

  // Opens the parts that exist (the seventh too), shared or exclusive.
  void open_existing(bool exclusive) {
    for (OpenPart& part : parts_) {
      if (!files_.exists(part.path)) continue;
      part.handle = value_or_raise(
          exclusive ? files_.open_exclusive(part.path) : files_.open_shared(part.path), 21, site);
    }
  }
  // Makes the missing ones (empty); which were made.
  std::array<bool, part_count> make_missing() {
    std::array<bool, part_count> made{};
    for (int i = 0; i < part_count; ++i) {
      if (parts_[i].handle >= 0) continue;
      parts_[i].handle = value_or_raise(files_.open_exclusive(parts_[i].path), 21, site);
      made[i] = true;
    }
    return made;
  }
  StoreShape shape() {
    std::array<std::optional<std::uint64_t>, part_count> lengths;
    for (int i = 0; i < part_count; ++i) {
      if (parts_[i].handle < 0) continue;
      lengths[i] = value_or_raise(files_.length(parts_[i].handle), 21, site);
    }
    std::optional<std::uint64_t> follow_up_length;
    if (const OpenPart& follow_up = parts_[follow_up_index]; follow_up.handle >= 0) {
      const std::uint64_t length = value_or_raise(files_.length(follow_up.handle), 21, site);
      follow_up_length = static_cast<std::uint64_t>(length);
    }
    return shape_of(lengths, follow_up_length);
  }
  const OpenParts& parts() const { return parts_; }

 private:
  FileSystem& files_;
  OpenParts parts_;
};

// The damaged amounts in the whole records of one part.
void find_damaged(FileSystem& files, const OpenPart& part, int index, std::uint64_t records,
                  std::vector<DamagedAmount>& damaged) {
  const auto record_length = static_cast<std::size_t>(part_files[index].record_length);
  constexpr std::size_t records_a_read = 1024;
  std::string block;
  RecordFields fields;
  for (std::uint64_t first = 0; first < records; first += records_a_read) {
    const std::uint64_t count = std::min<std::uint64_t>(records_a_read, records - first);
    block.resize(static_cast<std::size_t>(count) * record_length);
    block.resize(value_or_raise(
        files.read_at(part.handle, block.data(), block.size(), first * record_length), 21, site));
    for (std::uint64_t r = 0; r < count; ++r) {
      const std::string_view record =
          std::string_view(block).substr(std::min(block.size(), r * record_length), record_length);
      split_part_record(index, record, fields);
      const PartFile& layout = part_files[index];
      for (std::size_t f = 0; f < layout.field_count; ++f) {
        const RecordField& field = layout.fields[f];
        const std::string& bytes = fields[first_field_of(index) + f];
        if (is_amount(field.kind) && is_damaged_amount(bytes)) {
          damaged.push_back({first + r + 1, field.kind, field.line, stored_double(bytes)});
        }
      }
    }
  }
}

// Copies one open file's bytes into a new file (create-or-fail) and syncs
// it.
void copy_file(FileSystem& files, int from, const std::string& to) {
  const int handle = value_or_raise(files.create_new(to), 21, site);
  FileStatus status;
  std::string block(1 << 16, '\0');
  for (std::uint64_t offset = 0; status.ok();) {
    const FileResult<std::size_t> got = files.read_at(from, block.data(), block.size(), offset);
    if (!got.ok() || got.value == 0) {
      status = got.ok() ? files.sync(handle) : got.status;
      break;
    }
    status = files.write_at(handle, block.data(), got.value, offset).status;
    offset += got.value;
  }
  files.close(handle);
  raise_on_failure(status, 21, site);
}

// The same for a file known by its path, opened shared for the copy.
void copy_named_file(FileSystem& files, const std::string& from, const std::string& to) {
  const int handle = value_or_raise(files.open_shared(from), 21, site);
  struct Closer {
    FileSystem& files;
    int handle;
    ~Closer() { files.close(handle); }
  } closer{files, handle};
  copy_file(files, handle, to);
}

// The seventh part, when it holds anything, brought to the records kept:
// cut to them, or given blank records (no follow-up data) up to them, so
// that no billing file is lost for its follow-up data.
void fit_follow_up(FileSystem& files, const OpenPart& part, const PartShape& shape,
                   RepairReport& report) {
  if (part.handle < 0 || shape.length == 0) return;
  const auto record_length = static_cast<std::uint64_t>(follow_up_part.record_length);
  const std::uint64_t length = report.kept * record_length;
  if (shape.length > length) {
    report.follow_up_cut = shape.length - length;
  } else if (shape.length < length) {
    const std::uint64_t from = shape.records * record_length;
    const std::string blanks(static_cast<std::size_t>(length - from), ' ');
    raise_on_failure(files.write_at(part.handle, blanks.data(), blanks.size(), from).status, 21,
                     site);
    report.follow_up_padded = report.kept - shape.records;
    report.follow_up_cut = shape.spare;
  }
  raise_on_failure(files.truncate(part.handle, length), 21, site);
  raise_on_failure(files.sync(part.handle), 21, site);
}

// Takes out what a backup that failed made of itself, as far as the
// system lets: its copies, then its folder (under whichever name it has).
void remove_backup(FileSystem& files, const std::string& backup,
                   const std::vector<std::string>& copied) {
  for (const std::string& name : copied) files.remove(in_folder(backup, name));
  files.remove_folder(backup);
}

// Copies the parts that are there (and the journal at `journal`, unless it
// is empty) into the new folder `backup`. The copies are made under a
// temporary name (`backup` with ".unfinished") and the folder takes its own
// name only when every copy is whole and synced, and the folder itself:
// a folder of that name always holds a whole backup. When anything fails,
// what was made is removed again and the failure raised. The names copied.
std::vector<std::string> make_backup(FileSystem& files, const std::string& folder,
                                     const std::string& backup, const OpenParts& parts,
                                     const std::string& journal) {
  const std::string unfinished = backup + ".unfinished";
  raise_on_failure(files.make_folder(unfinished), 21, site);
  std::vector<std::string> copied;
  std::string made = unfinished;  // the backup's name as it stands
  try {
    for (int i = 0; i < most_parts; ++i) {
      if (parts[i].handle < 0) continue;
      copied.push_back(layout_of(i).name);
      copy_file(files, parts[i].handle, in_folder(unfinished, copied.back()));
    }
    if (!journal.empty()) {
      copied.push_back(journal_name);
      copy_named_file(files, journal, in_folder(unfinished, journal_name));
    }
    raise_on_failure(files.sync_folder(unfinished), 21, site);
    raise_on_failure(files.rename(unfinished, backup), 21, site);
    made = backup;
    raise_on_failure(files.sync_folder(folder), 21, site);
  } catch (const RunTimeError&) {
    remove_backup(files, made, copied);
    throw;
  }
  return copied;
}

}  // namespace

StoreReport check_store(FileSystem& files, const std::string& folder) {
  StoreReport report;
  HeldParts held(files, folder);
  held.open_existing(false);
  report.shape = held.shape();
  const JournalFound found = find_journal(files, in_folder(folder, journal_name), held.parts(), site);
  report.journal = found.state;
  report.journal_fault = found.why;
  if (report.journal == JournalState::whole) {
    std::array<std::optional<std::uint64_t>, part_count> lengths;
    for (int i = 0; i < part_count; ++i) {
      const SavedPart& part = found.saved[i];
      lengths[i] = part.named ? std::optional(part.length)
                              : (report.shape.parts[i].missing
                                     ? std::nullopt
                                     : std::optional(report.shape.parts[i].length));
    }
    // The seventh as the rollback leaves it: a save that made it takes it
    // away again.
    const SavedPart& follow_up = found.saved[follow_up_index];
    std::optional<std::uint64_t> follow_up_length;
    if (follow_up.named) {
      if (follow_up.length > 0) follow_up_length = follow_up.length;
    } else if (!report.shape.follow_up.missing) {
      follow_up_length = report.shape.follow_up.length;
    }
    report.after_rollback = shape_of(lengths, follow_up_length);
  }
  for (int i = 0; i < part_count; ++i) {
    if (held.parts()[i].handle >= 0) {
      find_damaged(files, held.parts()[i], i, report.shape.parts[i].records, report.damaged);
    }
  }
  return report;
}

RepairReport repair_store(FileSystem& files, const std::string& folder,
                          const std::string& backup_name) {
  RepairReport report;
  HeldParts held(files, folder);
  held.open_existing(true);
  const std::string journal = in_folder(folder, journal_name);
  const StoreShape before = held.shape();
  const JournalState found = find_journal(files, journal, held.parts(), site).state;
  const bool within_limit = !beyond_store_limit(before.common_records());
  if (found == JournalState::none && ((before.agrees() && within_limit) || before.all_missing())) {
    return report;
  }

  // The copy first, whole and durable, before anything is changed.
  report.backup_folder = in_folder(folder, backup_name);
  report.backed_up = make_backup(files, folder, report.backup_folder, held.parts(),
                                 found != JournalState::none ? journal : std::string());

  report.made = held.make_missing();
  report.journal = recover_journal(files, journal, held.parts(), site).state;
  // A journal no save of this store wrote is kept in the backup only: it
  // cannot be rolled back, and left beside the parts it refuses them.
  if (report.journal == JournalState::unusable) remove_journal(files, journal, site);
  const StoreShape shape = held.shape();
  report.kept = shape.kept_records();
  for (int i = 0; i < part_count; ++i) {
    const OpenPart& part = held.parts()[i];
    const std::uint64_t length =
        report.kept * static_cast<std::uint64_t>(part_files[i].record_length);
    report.moved_aside[i] = shape.parts[i].length - length;
    raise_on_failure(files.truncate(part.handle, length), 21, site);
    raise_on_failure(files.sync(part.handle), 21, site);
  }
  fit_follow_up(files, held.parts()[follow_up_index], shape.follow_up, report);
  return report;
}

}  // namespace claimpad
