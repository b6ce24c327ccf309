/*
 * Builds one ordered log of disk changes from two sources: the file system wrapper notes what its
 * forwarded calls changed, and the recorder, installed as the global watcher, notes syncs and new
 * folders as they are reported. Both place a path with below_root, which makes it relative to the
 * root or rejects it. Later calls carry only a handle, so opening stores the path for it, writes
 * and cuts look it up, and closing forgets it. Whether a note comes before or after the real call
 * matters, because the watcher may add its own in between.
 */
#include "support/recording_file_system.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace claimpad::testing {

namespace fs = std::filesystem;

std::string describe(const DiskOperation& operation) {
  // The root's own path is empty and is shown as a dot. Both branches yield a temporary string,
  // which the reference keeps alive to the end of the function.
  const std::string& path = operation.path.empty() ? std::string(".") : operation.path;
  switch (operation.kind) {
    case DiskOperation::make_file:
      return "make " + path;
    case DiskOperation::make_folder:
      return "make folder " + path;
    case DiskOperation::write:
      return "write " + path + " " + std::to_string(operation.bytes.size()) + " bytes at " +
             std::to_string(operation.offset);
    case DiskOperation::truncate:
      return "cut " + path + " to " + std::to_string(operation.offset);
    case DiskOperation::sync_file:
      return "sync " + path;
    case DiskOperation::sync_folder:
      return "sync folder " + path;
    case DiskOperation::remove:
      return "remove " + path;
    case DiskOperation::rename:
      return "rename " + path + " to " + operation.to;
  }
  return "?";
}

// The root is stored with its links resolved, because below_root compares it as text with resolved
// folders. canonical throws when the root does not exist.
DiskRecorder::DiskRecorder(const fs::path& root) : root_(fs::canonical(root).string()) {
  // Throwing here means the destructor does not run, so the recorder already watching stays
  // installed.
  if (disk_call_watcher != nullptr) throw std::logic_error("a recorder is already watching");
  disk_call_watcher = this;
}

DiskRecorder::~DiskRecorder() { disk_call_watcher = nullptr; }

// With the root "/tmp/r", the path "/tmp/r/C/../A" gives "A" and "/tmp/r" gives the empty string.
// "/tmp/r2/A" gives nothing: it starts with the same text, but the next character is '2' and not a
// slash.
std::optional<std::string> DiskRecorder::below_root(const std::string& path) const {
  // The folders on the way as the system finds them; the last name as given
  // (it may not exist yet, or be gone already).
  const fs::path absolute = fs::absolute(path).lexically_normal();
  std::error_code error;
  // weakly_canonical resolves the part of the path that exists and keeps the rest, so a missing
  // folder is not an error. The last name is left unresolved, so a link is logged under its own
  // name and not its target's, as a remove or rename acts on it.
  fs::path folder = fs::weakly_canonical(absolute.parent_path(), error);
  if (error) return std::nullopt;
  // A path ending in a slash has no last name; its parent path is then the folder itself, without
  // the slash.
  const std::string full =
      absolute.has_filename() ? (folder / absolute.filename()).string() : folder.string();
  if (full == root_) return std::string();
  if (full.size() > root_.size() && full.compare(0, root_.size(), root_) == 0 &&
      full[root_.size()] == '/') {
    return full.substr(root_.size() + 1);
  }
  return std::nullopt;
}

void DiskRecorder::note(DiskOperation operation) { log_.push_back(std::move(operation)); }

void DiskRecorder::synced(const std::string& path) {
  const auto below = below_root(path);
  if (!below) return;
  // The watcher passes only a path, so the disk is asked whether it was a folder or a file that
  // was synced.
  const bool folder = fs::is_directory(path);
  note({.kind = folder ? DiskOperation::sync_folder : DiskOperation::sync_file, .path = *below});
}

void DiskRecorder::made_folder(const std::string& path) {
  if (const auto below = below_root(path))
    note({.kind = DiskOperation::make_folder, .path = *below});
}

// Shared by the three opening calls. Looking for the name beforehand separates making a file from
// opening one that exists, which adds nothing to the log.
template <typename Open>
FileResult<int> RecordingFileSystem::open_noting(const std::string& path, Open open) {
  const auto below = recorder_.below_root(path);
  std::error_code error;
  const bool was_there = fs::symlink_status(path, error).type() != fs::file_type::not_found;
  // Noted before the call: the real open may sync the folder right after it
  // makes the file, and that sync must come after the making in the log.
  const bool noted = below && !was_there;
  if (noted) recorder_.note({.kind = DiskOperation::make_file, .path = *below});
  FileResult<int> opened = open();
  // The making was logged ahead of the call. If the name is still absent, a removal is added to
  // cancel it, so that replaying the log ends with the same names as the disk.
  if (noted && fs::symlink_status(path, error).type() == fs::file_type::not_found) {
    recorder_.note({.kind = DiskOperation::remove, .path = *below});
  }
  // Kept for files that already existed too, so that their later writes and cuts are logged.
  if (opened.ok() && below) paths_[opened.value] = *below;
  return opened;
}

FileResult<int> RecordingFileSystem::open_exclusive(const std::string& path) {
  return open_noting(path, [&] { return real_.open_exclusive(path); });
}

FileResult<int> RecordingFileSystem::open_shared(const std::string& path) {
  return open_noting(path, [&] { return real_.open_shared(path); });
}

FileResult<int> RecordingFileSystem::create_new(const std::string& path) {
  return open_noting(path, [&] { return real_.create_new(path); });
}

// The name is the system's choice: noted once it is known, before anything
// is written to it.
FileResult<MadeFile> RecordingFileSystem::create_temporary(const std::string& folder,
                                                           const std::string& prefix,
                                                           unsigned mode) {
  FileResult<MadeFile> made = real_.create_temporary(folder, prefix, mode);
  if (made.ok()) {
    if (const auto below = recorder_.below_root(made.value.path)) {
      recorder_.note({.kind = DiskOperation::make_file, .path = *below});
      paths_[made.value.handle] = *below;
    }
  }
  return made;
}

// The C library makes this folder without the mkdir the watcher sees.
FileResult<std::string> RecordingFileSystem::create_temporary_folder(const std::string& folder,
                                                                   const std::string& prefix) {
  FileResult<std::string> made = real_.create_temporary_folder(folder, prefix);
  if (made.ok()) {
    if (const auto below = recorder_.below_root(made.value)) {
      recorder_.note({.kind = DiskOperation::make_folder, .path = *below});
    }
  }
  return made;
}

// A file a library wrote by its own name: its writes were never seen, so
// it is logged as made and written whole just before the seal syncs it.
FileStatus RecordingFileSystem::seal(const std::string& path) {
  if (const auto below = recorder_.below_root(path)) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    recorder_.note({.kind = DiskOperation::make_file, .path = *below});
    recorder_.note({.kind = DiskOperation::write, .path = *below, .offset = 0, .bytes = bytes});
  }
  // Called after the notes, since the watcher logs the sync during this call and only bytes logged
  // before a sync count as lasting.
  return real_.seal(path);
}

// The handle is not stored in paths_, as opening for input changes nothing on the disk.
FileResult<int> RecordingFileSystem::open_input(const std::string& path) {
  return real_.open_input(path);
}

FileResult<std::size_t> RecordingFileSystem::read_at(int handle, void* buffer, std::size_t count,
                                                     std::uint64_t offset) {
  return real_.read_at(handle, buffer, count, offset);
}

FileResult<std::size_t> RecordingFileSystem::write_at(int handle, const void* buffer,
                                                      std::size_t count, std::uint64_t offset) {
  const FileResult<std::size_t> written = real_.write_at(handle, buffer, count, offset);
  const auto path = paths_.find(handle);
  // Judged by the count and not by the status, since a short write has still changed the disk. If
  // 300 of 512 bytes are written at offset 1024, those 300 are logged at 1024.
  if (written.value > 0 && path != paths_.end()) {
    recorder_.note({.kind = DiskOperation::write,
                    .path = path->second,
                    .offset = offset,
                    .bytes = std::string(static_cast<const char*>(buffer), written.value)});
  }
  return written;
}

FileResult<std::uint64_t> RecordingFileSystem::length(int handle) { return real_.length(handle); }

FileStatus RecordingFileSystem::truncate(int handle, std::uint64_t length) {
  const FileStatus done = real_.truncate(handle, length);
  const auto path = paths_.find(handle);
  if (done.ok() && path != paths_.end()) {
    recorder_.note({.kind = DiskOperation::truncate, .path = path->second, .offset = length});
  }
  return done;
}

// The sync itself is logged by the watcher, only when it reaches the kernel.
FileStatus RecordingFileSystem::sync(int handle) { return real_.sync(handle); }

FileStatus RecordingFileSystem::close(int handle) {
  // Forgotten before the real close, since the system may reuse the number at once and a stale
  // entry would put another file's writes under this path.
  paths_.erase(handle);
  return real_.close(handle);
}

bool RecordingFileSystem::exists(const std::string& path) { return real_.exists(path); }

FileStatus RecordingFileSystem::remove(const std::string& path) {
  const FileStatus done = real_.remove(path);
  if (done.ok()) {
    // The path can still be placed after the removal, because below_root does not need the last
    // name to exist.
    if (const auto below = recorder_.below_root(path)) {
      recorder_.note({.kind = DiskOperation::remove, .path = *below});
    }
  }
  return done;
}

// Only forwarded: a note here would double the watcher's, or log a sync that did not reach the
// kernel.
FileStatus RecordingFileSystem::sync_folder(const std::string& folder) {
  return real_.sync_folder(folder);
}

// The folder made is logged by the watcher, as the real mkdir happens.
FileStatus RecordingFileSystem::make_folder(const std::string& path) {
  return real_.make_folder(path);
}

// What the folder held goes first, then the folder.
FileStatus RecordingFileSystem::remove_folder(const std::string& path) {
  std::vector<std::string> held;
  std::error_code error;
  // The listing has to be taken while the folder still exists. If it cannot be read, the error
  // code keeps the iterator from throwing on opening and the list stays empty.
  for (const auto& entry : fs::directory_iterator(path, error)) held.push_back(entry.path().string());
  const FileStatus done = real_.remove_folder(path);
  const auto below = recorder_.below_root(path);
  // A failed removal adds nothing to the log, nor does a folder outside the root.
  if (!done.ok() || !below) return done;
  for (const std::string& file : held) {
    if (const auto file_below = recorder_.below_root(file)) {
      recorder_.note({.kind = DiskOperation::remove, .path = *file_below});
    }
  }
  recorder_.note({.kind = DiskOperation::remove, .path = *below});
  return done;
}

FileStatus RecordingFileSystem::rename(const std::string& from, const std::string& to) {
  const auto from_below = recorder_.below_root(from);
  const auto to_below = recorder_.below_root(to);
  const FileStatus done = real_.rename(from, to);
  // Both ends must lie below the root, because the entry holds two paths relative to it.
  if (done.ok() && from_below && to_below) {
    recorder_.note({.kind = DiskOperation::rename, .path = *from_below, .to = *to_below});
  }
  return done;
}

}  // namespace claimpad::testing
