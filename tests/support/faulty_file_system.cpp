/*
 * Passes calls on to the real files, but first sends those that change the disk through change(),
 * which logs and counts them and answers with the planned fault when its turn has come. For calls
 * other than writes, fails_here() turns that answer into a failure or a thrown death before the
 * real call is made. The map from handle to path, filled on opening and emptied on closing, gives
 * later calls on a handle the name for the log and for failures.
 */
#include "support/faulty_file_system.h"

#include <cerrno>
#include <filesystem>

namespace claimpad::testing {

namespace {

std::string name_of(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

// The count starts again, so an `at` of 1 is the very next change; the log is kept across plans.
void FaultyFileSystem::plan_fault(int at, Fault fault, bool for_good) {
  changes = 0;
  planned_ = Plan{at, fault, for_good};
  struck_ = false;
}

std::optional<Fault> FaultyFileSystem::change(const std::string& entry) {
  // Logged before the outcome is known, so a change that then fails or dies is in the log too.
  log.push_back(entry);
  ++changes;
  // With `at` 3, changes 1 and 2 pass, 3 is struck, and 4 onwards are struck only when the plan is
  // for good.
  if (!planned_ || changes < planned_->at) return std::nullopt;
  if (changes > planned_->at && !planned_->for_good) return std::nullopt;
  struck_ = true;
  return planned_->fault;
}

std::optional<FileStatus> FaultyFileSystem::fails_here(const std::optional<Fault>& fault,
                                                       const char* call,
                                                       const std::string& path) {
  if (!fault) return std::nullopt;
  if (*fault == Fault::death) throw SimulatedDeath{};
  // A planned short write ends here as well, since only a write has bytes to cut.
  return FileStatus::failure(call, path, EIO);
}

FileResult<int> FaultyFileSystem::held(FileResult<int> opened, const std::string& path) {
  if (opened.ok()) paths_[opened.value] = path;
  return opened;
}

// Looks the handle up without adding it: an entry made here for an unknown handle would later be
// closed by close_everything().
std::string FaultyFileSystem::name_of_handle(int handle) const {
  const auto found = paths_.find(handle);
  return found == paths_.end() ? std::string() : name_of(found->second);
}

FileResult<int> FaultyFileSystem::open_exclusive(const std::string& path) {
  return held(real_.open_exclusive(path), path);
}

FileResult<int> FaultyFileSystem::open_shared(const std::string& path) {
  return held(real_.open_shared(path), path);
}

FileResult<int> FaultyFileSystem::create_new(const std::string& path) {
  if (auto failed = fails_here(change("create " + name_of(path)), "open", path)) {
    return {-1, *failed};
  }
  return held(real_.create_new(path), path);
}

FileResult<MadeFile> FaultyFileSystem::create_temporary(const std::string& folder,
                                                        const std::string& prefix,
                                                        unsigned mode) {
  if (auto failed = fails_here(change("create " + prefix), "open", in_folder(folder, prefix))) {
    return {{}, *failed};
  }
  FileResult<MadeFile> made = real_.create_temporary(folder, prefix, mode);
  // The log has only the prefix, as the full name is known once the file is made; later entries
  // for this handle use that name.
  if (made.ok()) paths_[made.value.handle] = made.value.path;
  return made;
}

FileResult<std::string> FaultyFileSystem::create_temporary_folder(const std::string& folder,
                                                                const std::string& prefix) {
  if (auto failed = fails_here(change("make folder " + prefix), "mkdir", in_folder(folder, prefix))) {
    return {{}, *failed};
  }
  return real_.create_temporary_folder(folder, prefix);
}

// A seal takes a number in the plan like any other change.
FileStatus FaultyFileSystem::seal(const std::string& path) {
  if (auto failed = fails_here(change("seal " + name_of(path)), "fsync", path)) return *failed;
  return real_.seal(path);
}

FileResult<int> FaultyFileSystem::open_input(const std::string& path) {
  return held(real_.open_input(path), path);
}

FileResult<std::size_t> FaultyFileSystem::read_at(int handle, void* buffer, std::size_t count,
                                                  std::uint64_t offset) {
  // Reads are neither logged nor counted, so they never shift the call a planned fault strikes.
  if (!fail_reads) return real_.read_at(handle, buffer, count, offset);
  return {0, FileStatus::failure("read", paths_[handle], EIO)};
}

// A full disk takes what room is left and no more: a short write.
FileResult<std::size_t> FaultyFileSystem::write_at(int handle, const void* buffer,
                                                   std::size_t count, std::uint64_t offset) {
  const std::string& path = paths_[handle];
  const std::optional<Fault> fault = change("write " + name_of(path));
  if (fail_writes || fault == Fault::error) return {0, FileStatus::failure("write", path, EIO)};
  if (fault) {
    // The first sectors reach the file before the disk fills or the program dies.
    const std::uint64_t boundary = (offset / 512 + 1) * 512;
    // A write of 100 bytes at offset 500 keeps 12, up to byte 512; one of 300 bytes at offset 0
    // keeps none, as it ends before the boundary.
    const std::size_t kept =
        boundary < offset + count ? static_cast<std::size_t>(boundary - offset) : 0;
    const FileResult<std::size_t> done = real_.write_at(handle, buffer, kept, offset);
    if (fault == Fault::death) throw SimulatedDeath{};
    return {done.value, FileStatus::failure("write", path, ENOSPC)};
  }
  // With room for 100 bytes, a write of 150 stores 100, leaves room at 0 and returns 100 together
  // with ENOSPC. A negative room skips all of this.
  const bool runs_full = room >= 0 && static_cast<long long>(count) > room;
  if (runs_full) count = static_cast<std::size_t>(room);
  FileResult<std::size_t> done = real_.write_at(handle, buffer, count, offset);
  if (room >= 0) room -= static_cast<long long>(done.value);
  // Only a write that went well is marked as a full disk, so a real failure keeps its own status.
  if (runs_full && done.ok()) done.status = FileStatus::failure("write", path, ENOSPC);
  return done;
}

FileResult<std::uint64_t> FaultyFileSystem::length(int handle) { return real_.length(handle); }

FileStatus FaultyFileSystem::truncate(int handle, std::uint64_t length) {
  const std::string& path = paths_[handle];
  if (auto failed = fails_here(change("truncate " + name_of(path)), "ftruncate", path)) {
    return *failed;
  }
  return real_.truncate(handle, length);
}

FileStatus FaultyFileSystem::sync(int handle) {
  const std::string& path = paths_[handle];
  if (auto failed = fails_here(change("sync " + name_of(path)), "fsync", path)) return *failed;
  // Tested after change(), so a sync failed by these switches is still logged and counted.
  if (fail_syncs || (!failing_sync.empty() && name_of(path) == failing_sync)) {
    return FileStatus::failure("fsync", path, EIO);
  }
  return real_.sync(handle);
}

// The name is taken before the entry is erased. A close is logged but not counted, so no planned
// fault strikes it.
FileStatus FaultyFileSystem::close(int handle) {
  log.push_back("close " + name_of_handle(handle));
  paths_.erase(handle);
  return real_.close(handle);
}

// close() erases the entry whatever the real close returns, so the loop ends even when closing
// fails.
void FaultyFileSystem::close_everything() {
  while (!paths_.empty()) close(paths_.begin()->first);
}

bool FaultyFileSystem::exists(const std::string& path) { return real_.exists(path); }

// A planned fault comes before the real call, so the file is still there after it.
FileStatus FaultyFileSystem::remove(const std::string& path) {
  if (auto failed = fails_here(change("remove " + name_of(path)), "unlink", path)) return *failed;
  return real_.remove(path);
}

FileStatus FaultyFileSystem::sync_folder(const std::string& folder) {
  if (auto failed = fails_here(change("sync folder " + name_of(folder)), "fsync", folder)) {
    return *failed;
  }
  return real_.sync_folder(folder);
}

FileStatus FaultyFileSystem::make_folder(const std::string& path) {
  if (auto failed = fails_here(change("make folder " + name_of(path)), "mkdir", path)) {
    return *failed;
  }
  return real_.make_folder(path);
}

FileStatus FaultyFileSystem::remove_folder(const std::string& path) {
  if (auto failed = fails_here(change("remove folder " + name_of(path)), "rmdir", path)) {
    return *failed;
  }
  return real_.remove_folder(path);
}

// Both names make one log entry and one change; a planned fault leaves the file under its old
// name, and the failure carries the old path.
FileStatus FaultyFileSystem::rename(const std::string& from, const std::string& to) {
  if (auto failed =
          fails_here(change("rename " + name_of(from) + " " + name_of(to)), "rename", from)) {
    return *failed;
  }
  return real_.rename(from, to);
}

}  // namespace claimpad::testing
