#include "store/billing_store.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/failure.h"
#include "store/file_system.h"
#include "store/store_shape.h"

namespace claimpad {

namespace {

// The whole count a file length stands for: nearest, halves to even, as a
// conversion to a 16-bit integer takes it.
int count_of(double records) {
  const double rounded = round_half_even(records);
  // The count comes from a file length, so it is never negative; anything
  // at or above 2^31 is far beyond the limit and is reported as such.
  return rounded > max_billing_files ? max_billing_files + 1 : static_cast<int>(rounded);
}

std::string part_name(std::string_view drive_prefix, int part) {
  return std::string(drive_prefix) + layout_of(part).name;
}

// The record files' number of the seventh part.
constexpr int follow_up_file = follow_up_index + 1;

}  // namespace

void BillingStore::open(std::string_view drive_prefix) {
  open_parts(drive_prefix);
  const JournalFound found = recover_journal(files_.file_system(), journal_path(),
                                             open_parts_view(), ErrorSite::open_random);
  if (found.state == JournalState::unusable) {
    refuse(unusable_journal_notice(journal_path(), found, drive_prefix));
  }
  check_agreement(drive_prefix);
  declare_layouts();
}

void BillingStore::open_parts(std::string_view drive_prefix) {
  drive_prefix_ = drive_prefix;
  // The seventh part is opened when it is there; the store has it only
  // when it holds anything (check_agreement).
  if (files_.exists(part_name(drive_prefix, follow_up_index))) {
    files_.open_random(follow_up_file, part_name(drive_prefix, follow_up_index),
                       follow_up_part.record_length, RecordFiles::Access::exclusive_access);
  }
  const auto open_part = [&](int i) {
    files_.open_random(i + 1, part_name(drive_prefix, i), part_files[i].record_length,
                       RecordFiles::Access::exclusive_access);
  };
  // A missing part holds nothing. It is made empty only when every part
  // there is empty too (a new drive, or a first open cut short; a reader
  // then fails on it); beside a part that holds records, it is the damage
  // the check refuses, and nothing is made.
  std::array<bool, part_count> missing{};
  for (int i = 0; i < part_count; ++i) missing[i] = !files_.exists(part_name(drive_prefix, i));
  const bool all_missing = std::all_of(missing.begin(), missing.end(), [](bool m) { return m; });
  for (int i = 0; i < part_count; ++i) {
    if (!missing[i] || all_missing) open_part(i);
  }
  if (all_missing || std::none_of(missing.begin(), missing.end(), [](bool m) { return m; })) {
    return;
  }
  std::array<std::optional<std::uint64_t>, part_count> lengths;
  int one_open = 0;
  for (int i = 0; i < part_count; ++i) {
    if (missing[i]) continue;
    lengths[i] = static_cast<std::uint64_t>(files_.file_length(i + 1));
    one_open = i + 1;
  }
  if (std::any_of(lengths.begin(), lengths.end(), [](const auto& l) { return l.value_or(0); })) {
    refuse_shape(shape_of(lengths), files_.path_of(one_open), drive_prefix);
  }
  for (int i = 0; i < part_count; ++i) {
    if (missing[i]) open_part(i);
  }
}

void BillingStore::check_agreement(std::string_view drive_prefix) {
  std::array<std::optional<std::uint64_t>, part_count> lengths;
  for (int i = 0; i < part_count; ++i) {
    lengths[i] = static_cast<std::uint64_t>(files_.file_length(i + 1));
  }
  std::optional<std::uint64_t> follow_up_length;
  if (files_.is_open(follow_up_file)) {
    follow_up_length = static_cast<std::uint64_t>(files_.file_length(follow_up_file));
    // An empty seventh part counts as absent (a save that makes it opens
    // it again).
    if (*follow_up_length == 0) files_.close_file(follow_up_file);
  }
  const StoreShape shape = shape_of(lengths, follow_up_length);
  if (!shape.agrees()) refuse_shape(shape, files_.path_of(1), drive_prefix);
}

void BillingStore::refuse_shape(const StoreShape& shape, const std::string& part_path,
                                std::string_view drive_prefix) {
  refuse(disagreement_notice(shape, part_path, drive_prefix));
}

void BillingStore::declare_layouts() {
  std::size_t index = 0;
  for (int i = 0; i < part_count; ++i) {
    const PartFile& part = part_files[i];
    std::array<FieldBinding, max_fields_per_part> bindings{};
    for (std::size_t f = 0; f < part.field_count; ++f) {
      bindings[f] = {width_of(part.fields[f].kind), &fields_[index++]};
    }
    files_.declare_fields(i + 1, std::span<const FieldBinding>(bindings.data(), part.field_count));
  }
  declare_follow_up_layout();
}

// The seventh part's record is one field: follow_up.h cuts it.
void BillingStore::declare_follow_up_layout() {
  if (files_.is_open(follow_up_file)) {
    files_.declare_fields(follow_up_file, {{follow_up_part.record_length, &follow_up_record_}});
  }
}

void BillingStore::refuse(std::string notice) {
  close_all();
  refuse_store(std::move(notice));
}

OpenParts BillingStore::open_parts_view() {
  OpenParts parts;
  for (int i = 0; i < part_count; ++i) {
    parts[i] = {files_.handle_of(i + 1), files_.path_of(i + 1)};
  }
  if (files_.is_open(follow_up_file)) {
    parts[follow_up_index] = {files_.handle_of(follow_up_file), files_.path_of(follow_up_file)};
  }
  return parts;
}

std::string BillingStore::journal_path() { return journal_path_beside(files_.path_of(1)); }

int BillingStore::count_billing_files() {
  const int count = count_of(files_.file_length(1) / counted_record_length);
  check_store_limit(static_cast<std::uint64_t>(count));
  return count;
}

void BillingStore::load_billing_file(BillingFile& file, double k) {
  for (int part = 1; part <= part_count; ++part) files_.get_record(part, k);
  decode_billing_file(fields_, file);
  if (files_.is_open(follow_up_file)) {
    files_.get_record(follow_up_file, k);
    file.follow_up = decode_follow_up(follow_up_record_);
  } else {
    clear_follow_up(file.follow_up);
  }
}

void BillingStore::encode_for_write(const BillingFile& file) {
  encode_billing_file(file, fields_);
  follow_up_record_ = encode_follow_up(file.follow_up);
  follow_up_set_ = follow_up_is_set(file.follow_up);
}

void BillingStore::append_billing_file(BillingFile& file, int billing_file_count) {
  encode_for_write(file);
  // A full store refuses the append before any part file is touched.
  if (billing_file_count >= max_billing_files) raise_error(11, ErrorSite::append_billing_file);
  write_record(billing_file_count + 1);
  clear_billing_file(file);
}

void BillingStore::rewrite_billing_file(BillingFile& file, double k) {
  encode_for_write(file);
  write_record(k);
  clear_billing_file(file);
}

void BillingStore::delete_billing_file(BillingFile& file, double k) {
  clear_billing_file(file);
  encode_for_write(file);
  write_record(k);
}

// The store is closed after a write, whole or failed: it is opened again
// (and any journal recovered) before anything else is read or written.
void BillingStore::write_record(double k) {
  try {
    write_record_in_journal(k);
  } catch (const RunTimeError&) {
    close_all();
    throw;
  }
  close_all();
}

// All six parts at one record number, in the order 1 to 6, and the seventh
// when the store has it or this save makes it, inside the journal: it is
// made durable first, the parts are written and synced, and its removal is
// the moment the write counts.
void BillingStore::write_record_in_journal(double k) {
  FileSystem& files = files_.file_system();
  // The first save that sets follow-up data makes the seventh part (empty
  // here, at its full length below), named by the journal like the six.
  const bool making_follow_up = follow_up_set_ && !files_.is_open(follow_up_file);
  if (making_follow_up) {
    files_.open_random(follow_up_file, part_name(drive_prefix_, follow_up_index),
                       follow_up_part.record_length, RecordFiles::Access::exclusive_access);
    // Binding a field blanks it: the record to write is kept over it.
    const std::string record = follow_up_record_;
    declare_follow_up_layout();
    follow_up_record_ = record;
  }
  const int written_parts = files_.is_open(follow_up_file) ? most_parts : part_count;
  const OpenParts parts = open_parts_view();
  std::array<std::uint64_t, most_parts> offsets{};
  // The record number is checked before anything is written.
  for (int i = 0; i < written_parts; ++i) {
    offsets[i] = static_cast<std::uint64_t>(files_.offset_of(i + 1, k));
  }
  const std::string journal = journal_path();
  std::array<std::string_view, most_parts> new_records{};
  for (int i = 0; i < written_parts; ++i) new_records[i] = files_.record_to_put(i + 1);
  const SavedParts saved = save_parts(files, parts, offsets, new_records, ErrorSite::journal);
  write_journal(files, journal, saved, ErrorSite::journal);
  try {
    for (int part = 1; part <= part_count; ++part) files_.put_record(part, k);
    if (making_follow_up) {
      make_follow_up_part(parts[follow_up_index], saved[0], new_records[follow_up_index], k);
    } else if (written_parts == most_parts) {
      files_.put_record(follow_up_file, k);
    }
    for (int part = 1; part <= written_parts; ++part) files_.sync_file(part);
    remove_journal(files, journal, ErrorSite::journal);
  } catch (RunTimeError& error) {
    undo_write(parts, journal, saved, error);
    throw;
  }
}

// The seventh part made at the length of the six after the save in one
// write: every record blank (no follow-up data) but the saved one, so that
// record k holds nothing or its new bytes however the write is cut short,
// as the journal's rollback checks.
void BillingStore::make_follow_up_part(const OpenPart& part, const SavedPart& first,
                                       std::string_view record, double k) {
  const auto first_length = static_cast<std::uint64_t>(part_files[0].record_length);
  const auto number = static_cast<std::uint64_t>(round_half_even(k));
  const std::uint64_t records = std::max(first.length / first_length, number);
  const auto record_length = static_cast<std::size_t>(follow_up_part.record_length);
  std::string bytes(static_cast<std::size_t>(records) * record_length, ' ');
  bytes.replace(static_cast<std::size_t>(number - 1) * record_length, record_length, record);
  FileSystem& files = files_.file_system();
  const FileResult<std::size_t> written = files.write_at(part.handle, bytes.data(), bytes.size(), 0);
  if (!written.ok()) raise_write_error(ErrorSite::put_record, written.status);
}

// A failed write is undone at once, before its report is shown: every part
// gets its saved bytes and length back. The journal stays on the disk until
// they have them (it is made again when the failure came after its
// removal), so a death on the way is undone at the next open. When the undo
// fails as well, the notice says what became of the save.
void BillingStore::undo_write(const OpenParts& parts, const std::string& journal,
                              const SavedParts& saved, RunTimeError& error) {
  FileSystem& files = files_.file_system();
  try {
    if (!files.exists(journal)) write_journal(files, journal, saved, ErrorSite::journal);
  } catch (const RunTimeError& again) {
    // Every part was synced before the journal went: the save stands whole.
    error.notice = "the save could not be undone (" + describe_cause(again.cause) +
                   "); it stands as written";
    return;
  }
  try {
    restore_parts(files, parts, saved, ErrorSite::journal);
    remove_journal(files, journal, ErrorSite::journal);
  } catch (const RunTimeError& again) {
    error.notice = "the failed save could not be undone now (" + describe_cause(again.cause) +
                   "); claimpad undoes it at its next start";
  }
}

}  // namespace claimpad
