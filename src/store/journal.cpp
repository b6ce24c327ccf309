#include "store/journal.h"

#include <algorithm>
#include <cstddef>

#include "core/crc32.h"
#include "store/file_system.h"

namespace claimpad {

namespace {

constexpr std::string_view magic = "CLMJRNL1";
constexpr std::size_t header_size = 8 + 4;
constexpr std::size_t part_header_size = 4 + 8 + 8 + 4;
constexpr std::size_t checksum_size = 4;
// Records are numbered up to 2^24, so no part is ever longer than that many.
constexpr std::uint64_t most_records = 16777216;

// The largest journal: every part with a whole record saved.
constexpr std::size_t largest_journal() {
  std::size_t size = header_size + checksum_size;
  for (const PartFile& part : part_files) {
    size += part_header_size + static_cast<std::size_t>(part.record_length);
  }
  return size;
}

void put_le(std::string& out, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Reads little-endian numbers and byte runs off the front of a text; every
// read past the end fails the reader for good.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}
  std::uint64_t number(int size) {
    if (!take(static_cast<std::size_t>(size))) return 0;
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
      value |= static_cast<std::uint64_t>(static_cast<unsigned char>(taken_[i])) << (8 * i);
    }
    return value;
  }
  std::string_view bytes(std::size_t count) { return take(count) ? taken_ : std::string_view{}; }
  bool ok() const { return ok_; }
  bool at_end() const { return rest_.empty(); }

 private:
  bool take(std::size_t count) {
    if (!ok_ || rest_.size() < count) return ok_ = false;
    taken_ = rest_.substr(0, count);
    rest_.remove_prefix(count);
    return true;
  }
  std::string_view rest_, taken_;
  bool ok_ = true;
};

// The bytes a journal saves of a part: the record at `offset`, as far as
// the part's old length reached.
std::uint64_t saved_count(std::uint64_t length, std::uint64_t offset, int record_length) {
  if (offset >= length) return 0;
  return std::min(length - offset, static_cast<std::uint64_t>(record_length));
}

[[noreturn]] void fail(FileSystem& files, int number, ErrorSite site, const std::string& path) {
  const FileFailure failure = files.last_failure();
  raise_system_error(number, site, failure.call, path, failure.error);
}

}  // namespace

std::uint32_t journal_checksum(std::string_view bytes) { return crc32_of(bytes); }

std::string encode_journal(const SavedParts& parts) {
  std::string out(magic);
  put_le(out, part_count, 4);
  for (int i = 0; i < part_count; ++i) {
    put_le(out, static_cast<std::uint64_t>(part_files[i].record_length), 4);
    put_le(out, parts[i].length, 8);
    put_le(out, parts[i].offset, 8);
    put_le(out, parts[i].bytes.size(), 4);
    out += parts[i].bytes;
  }
  put_le(out, journal_checksum(out), 4);
  return out;
}

std::optional<SavedParts> decode_journal(std::string_view bytes) {
  if (bytes.size() < header_size + checksum_size || bytes.size() > largest_journal()) {
    return std::nullopt;
  }
  const std::string_view body = bytes.substr(0, bytes.size() - checksum_size);
  Reader checksum(bytes.substr(body.size()));
  if (checksum.number(4) != journal_checksum(body)) return std::nullopt;

  Reader in(body);
  if (in.bytes(magic.size()) != magic || in.number(4) != part_count) return std::nullopt;
  SavedParts parts;
  for (int i = 0; i < part_count; ++i) {
    const int record_length = part_files[i].record_length;
    const auto whole_record = static_cast<std::uint64_t>(record_length);
    if (in.number(4) != whole_record) return std::nullopt;
    SavedPart& part = parts[i];
    part.length = in.number(8);
    part.offset = in.number(8);
    const std::uint64_t count = in.number(4);
    // Only what a write of this store saves: a record's place, a length
    // the store can reach, and exactly the bytes the part held there.
    if (!in.ok() || part.length > most_records * whole_record ||
        part.offset % whole_record != 0 || part.offset >= most_records * whole_record ||
        count != saved_count(part.length, part.offset, record_length)) {
      return std::nullopt;
    }
    part.bytes = std::string(in.bytes(static_cast<std::size_t>(count)));
  }
  if (!in.ok() || !in.at_end()) return std::nullopt;
  return parts;
}

std::string journal_path_beside(const std::string& part_path) {
  const auto slash = part_path.find_last_of('/');
  if (slash == std::string::npos) return journal_name;
  return part_path.substr(0, slash + 1) + journal_name;
}

SavedParts save_parts(FileSystem& files, const OpenParts& parts,
                      const std::array<std::uint64_t, part_count>& offsets, ErrorSite site) {
  SavedParts saved;
  for (int i = 0; i < part_count; ++i) {
    const long long length = files.length(parts[i].handle);
    if (length < 0) fail(files, 21, site, parts[i].path);
    SavedPart& part = saved[i];
    part.length = static_cast<std::uint64_t>(length);
    part.offset = offsets[i];
    part.bytes.assign(saved_count(part.length, part.offset, part_files[i].record_length), '\0');
    const long long got = files.read_at(parts[i].handle, part.bytes.data(), part.bytes.size(),
                                        part.offset);
    if (got < 0) fail(files, 21, site, parts[i].path);
    part.bytes.resize(static_cast<std::size_t>(got));  // shortened meanwhile: only what is there
  }
  return saved;
}

void write_journal(FileSystem& files, const std::string& path, const SavedParts& saved,
                   ErrorSite site) {
  const int handle = files.create_new(path);
  if (handle < 0) fail(files, 21, site, path);
  const std::string bytes = encode_journal(saved);
  const long long written = files.write_at(handle, bytes.data(), bytes.size(), 0);
  const bool whole = written == static_cast<long long>(bytes.size());
  const bool synced = whole && files.sync(handle);
  const FileFailure failure = files.last_failure();
  files.close(handle);
  if (synced && files.sync_folder(folder_of(path))) return;
  const FileFailure last = synced ? files.last_failure() : failure;
  // No part has been touched: what there is of the journal says nothing.
  files.remove(path);
  raise_system_error(written >= 0 && !whole ? 12 : 21, site, last.call, path, last.error);
}

void restore_parts(FileSystem& files, const OpenParts& parts, const SavedParts& saved,
                   ErrorSite site) {
  for (int i = 0; i < part_count; ++i) {
    const SavedPart& part = saved[i];
    const int handle = parts[i].handle;
    if (!part.bytes.empty()) {
      const long long written = files.write_at(handle, part.bytes.data(), part.bytes.size(),
                                               part.offset);
      if (written < 0) fail(files, 21, site, parts[i].path);
      if (written < static_cast<long long>(part.bytes.size())) fail(files, 12, site, parts[i].path);
    }
    if (!files.truncate(handle, part.length) || !files.sync(handle)) {
      fail(files, 21, site, parts[i].path);
    }
  }
}

void remove_journal(FileSystem& files, const std::string& path, ErrorSite site) {
  if (!files.remove(path) || !files.sync_folder(folder_of(path))) fail(files, 21, site, path);
}

JournalState read_journal(FileSystem& files, const std::string& path, SavedParts* saved,
                          ErrorSite site) {
  if (!files.exists(path)) return JournalState::none;
  const int handle = files.open_shared(path);
  if (handle < 0) fail(files, 21, site, path);
  // One byte more than the largest journal tells a longer file from one.
  std::string bytes(largest_journal() + 1, '\0');
  const long long got = files.read_at(handle, bytes.data(), bytes.size(), 0);
  const FileFailure failure = files.last_failure();
  files.close(handle);
  if (got < 0) raise_system_error(21, site, failure.call, path, failure.error);
  bytes.resize(static_cast<std::size_t>(got));
  std::optional<SavedParts> decoded = decode_journal(bytes);
  if (!decoded) return JournalState::torn;
  if (saved != nullptr) *saved = std::move(*decoded);
  return JournalState::whole;
}

JournalState recover_journal(FileSystem& files, const std::string& path, const OpenParts& parts,
                             ErrorSite site) {
  SavedParts saved;
  const JournalState state = read_journal(files, path, &saved, site);
  if (state == JournalState::whole) restore_parts(files, parts, saved, site);
  // The parts are made durable before the journal goes: a death on the way
  // leaves the journal for the next open, and rolling back is the same
  // however often it is done.
  if (state != JournalState::none) remove_journal(files, path, site);
  return state;
}

}  // namespace claimpad
