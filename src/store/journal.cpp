#include "store/journal.h"

#include <algorithm>
#include <cstddef>

#include "core/crc32.h"
#include "store/file_system.h"

namespace claimpad {

namespace {

bool all_nul(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
}

// Whether the bytes the part holds now over one piece of the saved record
// (`held`, cut at the part's end; `from` and `to` count from the record's
// start) are the old ones. Past the old end of the part there were none: a
// part not grown there, or grown with NUL bytes whose data never reached
// the disk, holds them still.
bool holds_old(std::string_view held, const SavedPart& part, std::size_t from, std::size_t to) {
  const std::size_t old_end = std::min(to, part.bytes.size());
  if (from >= old_end) return all_nul(held);
  const std::size_t old_count = old_end - from;
  return held.size() >= old_count && held.substr(0, old_count) == part.bytes.substr(from, old_count) &&
         all_nul(held.substr(old_count));
}

// Why the parts are not the store the journal was written for, or empty
// when they are: each part at least as long as before the save and no
// longer than after it, and each piece of its saved record holding its old
// bytes or its new ones.
std::string misfit(FileSystem& files, const OpenParts& parts, const SavedParts& saved,
                   ErrorSite site) {
  // The records of the store after the save: the seventh part that the save
  // makes is written at that full length.
  const auto first_length = static_cast<std::uint64_t>(part_files[0].record_length);
  const std::uint64_t records_after =
      std::max(saved[0].length / first_length, saved[0].offset / first_length + 1);
  for (int i = 0; i < saved.count(); ++i) {
    const SavedPart& part = saved[i];
    const OpenPart& open = parts[i];
    const int record_length = layout_of(i).record_length;
    std::uint64_t after = std::max(part.length, part.offset + record_length);
    if (i == follow_up_index && part.length == 0) {
      after = std::max(after, records_after * static_cast<std::uint64_t>(record_length));
    }
    const std::uint64_t now =
        open.handle >= 0 ? value_or_raise(files.length(open.handle), 21, site) : 0;
    const std::string name = layout_of(i).name;
    if (now < part.length || now > after) {
      return name + " is " + std::to_string(now) + " bytes, where the save leaves it " +
             (part.length == after ? std::to_string(after)
                                   : std::to_string(part.length) + " to " + std::to_string(after)) +
             " bytes";
    }
    std::string held(static_cast<std::size_t>(record_length), '\0');
    held.resize(open.handle >= 0 ? value_or_raise(files.read_at(open.handle, held.data(),
                                                                held.size(), part.offset),
                                                  21, site)
                                 : 0);
    const std::vector<RecordPiece> pieces = record_pieces(part.offset, record_length);
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      const auto from = static_cast<std::size_t>(pieces[p].begin - part.offset);
      const auto to = static_cast<std::size_t>(pieces[p].end - part.offset);
      const std::string_view piece = std::string_view(held).substr(std::min(from, held.size()), to - from);
      const bool is_new = piece.size() == to - from && crc32_of(piece) == part.new_pieces[p];
      if (!is_new && !holds_old(piece, part, from, to)) {
        return name + " holds neither the old nor the new bytes " + std::to_string(pieces[p].begin) +
               " to " + std::to_string(pieces[p].end - 1) + " of record " +
               std::to_string(part.offset / static_cast<std::uint64_t>(record_length) + 1);
      }
    }
  }
  return {};
}

}  // namespace

std::string journal_path_beside(const std::string& part_path) {
  const auto slash = part_path.find_last_of('/');
  if (slash == std::string::npos) return journal_name;
  return part_path.substr(0, slash + 1) + journal_name;
}

SavedParts save_parts(FileSystem& files, const OpenParts& parts,
                      const std::array<std::uint64_t, most_parts>& offsets,
                      const std::array<std::string_view, most_parts>& new_records,
                      ErrorSite site) {
  SavedParts saved;
  saved[follow_up_index].named = parts[follow_up_index].handle >= 0;
  for (int i = 0; i < saved.count(); ++i) {
    SavedPart& part = saved[i];
    part.length = value_or_raise(files.length(parts[i].handle), 21, site);
    part.offset = offsets[i];
    const std::uint64_t record_length = static_cast<std::uint64_t>(layout_of(i).record_length);
    const std::uint64_t count =
        part.offset >= part.length ? 0 : std::min(part.length - part.offset, record_length);
    part.bytes.assign(static_cast<std::size_t>(count), '\0');
    // Shortened meanwhile: only what is there.
    part.bytes.resize(value_or_raise(
        files.read_at(parts[i].handle, part.bytes.data(), part.bytes.size(), part.offset), 21,
        site));
    part.new_pieces = piece_checksums(part.offset, new_records[i]);
  }
  return saved;
}

void write_journal(FileSystem& files, const std::string& path, const SavedParts& saved,
                   ErrorSite site) {
  const int handle = value_or_raise(files.create_new(path), 21, site);
  const std::string bytes = encode_journal(saved);
  const FileResult<std::size_t> written = files.write_at(handle, bytes.data(), bytes.size(), 0);
  FileStatus status = written.ok() ? files.sync(handle) : written.status;
  files.close(handle);
  if (status.ok()) status = files.sync_folder(folder_of(path));
  if (status.ok()) return;
  // No part has been touched: what there is of the journal says nothing.
  files.remove(path);
  if (!written.ok()) raise_write_error(site, status);
  raise_file_error(21, site, status);
}

void restore_parts(FileSystem& files, const OpenParts& parts, const SavedParts& saved,
                   ErrorSite site) {
  for (int i = 0; i < saved.count(); ++i) {
    const SavedPart& part = saved[i];
    if (!part.named) continue;
    const int handle = parts[i].handle;
    // A seventh part that the save was making and that is gone already.
    if (i == follow_up_index && handle < 0 && part.length == 0) continue;
    if (!part.bytes.empty()) {
      const FileResult<std::size_t> written =
          files.write_at(handle, part.bytes.data(), part.bytes.size(), part.offset);
      if (!written.ok()) raise_write_error(site, written.status);
    }
    raise_on_failure(files.truncate(handle, part.length), 21, site);
    raise_on_failure(files.sync(handle), 21, site);
    // The save made the seventh part: rolled back, the store has none again.
    if (i == follow_up_index && part.length == 0) {
      raise_on_failure(files.remove(parts[i].path), 21, site);
      raise_on_failure(files.sync_folder(folder_of(parts[i].path)), 21, site);
    }
  }
}

void remove_journal(FileSystem& files, const std::string& path, ErrorSite site) {
  raise_on_failure(files.remove(path), 21, site);
  raise_on_failure(files.sync_folder(folder_of(path)), 21, site);
}

JournalFound find_journal(FileSystem& files, const std::string& path, const OpenParts& parts,
                          ErrorSite site) {
  JournalFound found;
  if (!files.exists(path)) return found;
  const int handle = value_or_raise(files.open_shared(path), 21, site);
  // One byte more than the largest journal tells a longer file from one.
  std::string bytes(largest_journal() + 1, '\0');
  const FileResult<std::size_t> got = files.read_at(handle, bytes.data(), bytes.size(), 0);
  files.close(handle);
  bytes.resize(value_or_raise(got, 21, site));
  DecodedJournal decoded = decode_journal(bytes);
  found.format = decoded.format;
  switch (decoded.kind) {
    case DecodedJournal::Kind::not_whole: found.state = JournalState::torn; return found;
    case DecodedJournal::Kind::unusable:
      found.state = JournalState::unusable;
      found.why = std::move(decoded.why);
      return found;
    case DecodedJournal::Kind::whole: break;
  }
  // A journal of the first format keeps nothing to tell the store it was
  // written for: it is rolled back as it always was.
  if (decoded.format == JournalFormat::pieces) {
    std::string why = misfit(files, parts, decoded.parts, site);
    if (!why.empty()) {
      found.state = JournalState::unusable;
      found.why = "it was not written for this store: " + why;
      return found;
    }
  }
  found.state = JournalState::whole;
  found.saved = std::move(decoded.parts);
  return found;
}

JournalFound recover_journal(FileSystem& files, const std::string& path, const OpenParts& parts,
                             ErrorSite site) {
  JournalFound found = find_journal(files, path, parts, site);
  if (found.state == JournalState::whole) restore_parts(files, parts, found.saved, site);
  // The parts are made durable before the journal goes: a death on the way
  // leaves the journal for the next open, and rolling back is the same
  // however often it is done.
  if (found.state == JournalState::whole || found.state == JournalState::torn) {
    remove_journal(files, path, site);
  }
  return found;
}

std::string unusable_journal_notice(const std::string& journal_path, const JournalFound& found,
                                    std::string_view drive_prefix) {
  const char drive = drive_prefix.empty() ? '?' : drive_prefix[0];
  return journal_path + " fits no save of this store (" + found.why +
         "), so it is not rolled back; claimpad --check " + drive + " tells more";
}

}  // namespace claimpad
