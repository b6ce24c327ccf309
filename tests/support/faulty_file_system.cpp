#include "support/faulty_file_system.h"

#include <cerrno>
#include <filesystem>

namespace claimpad::testing {

namespace {

std::string name_of(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

void FaultyFileSystem::inject(const char* call, int error) {
  errno = error;
  injected_ = FileFailure{call, error};
}

void FaultyFileSystem::plan_fault(int at, Fault fault, bool for_good) {
  changes = 0;
  planned_ = Plan{at, fault, for_good};
  struck_ = false;
}

std::optional<Fault> FaultyFileSystem::change(const std::string& entry) {
  injected_.reset();
  log.push_back(entry);
  ++changes;
  if (!planned_ || changes < planned_->at) return std::nullopt;
  if (changes > planned_->at && !planned_->for_good) return std::nullopt;
  struck_ = true;
  return planned_->fault;
}

bool FaultyFileSystem::fails_here(const std::optional<Fault>& fault, const char* call) {
  if (!fault) return false;
  if (*fault == Fault::death) throw SimulatedDeath{};
  inject(call, EIO);
  return true;
}

int FaultyFileSystem::open_exclusive(const std::string& path) {
  injected_.reset();
  const int handle = real_.open_exclusive(path);
  if (handle >= 0) names_[handle] = name_of(path);
  return handle;
}

int FaultyFileSystem::open_shared(const std::string& path) {
  injected_.reset();
  const int handle = real_.open_shared(path);
  if (handle >= 0) names_[handle] = name_of(path);
  return handle;
}

int FaultyFileSystem::create_new(const std::string& path) {
  if (fails_here(change("create " + name_of(path)), "open")) return -1;
  const int handle = real_.create_new(path);
  if (handle >= 0) names_[handle] = name_of(path);
  return handle;
}

long long FaultyFileSystem::read_at(int handle, void* buffer, std::size_t count,
                                    std::uint64_t offset) {
  injected_.reset();
  if (!fail_reads) return real_.read_at(handle, buffer, count, offset);
  inject("read", EIO);
  return -1;
}

// A full disk takes what room is left and no more: a short write.
long long FaultyFileSystem::write_at(int handle, const void* buffer, std::size_t count,
                                     std::uint64_t offset) {
  const std::optional<Fault> fault = change("write " + names_[handle]);
  if (fail_writes || fault == Fault::error) {
    inject("write", EIO);
    return -1;
  }
  if (fault) {
    // The first sectors reach the file before the disk fills or the program dies.
    const std::uint64_t boundary = (offset / 512 + 1) * 512;
    const std::size_t kept = boundary < offset + count ? static_cast<std::size_t>(boundary - offset) : 0;
    const long long done = real_.write_at(handle, buffer, kept, offset);
    if (fault == Fault::death) throw SimulatedDeath{};
    inject("write", ENOSPC);
    return done;
  }
  const bool runs_full = room >= 0 && static_cast<long long>(count) > room;
  if (runs_full) count = static_cast<std::size_t>(room);
  const long long done = real_.write_at(handle, buffer, count, offset);
  if (room >= 0 && done > 0) room -= done;
  if (runs_full) inject("write", ENOSPC);
  return done;
}

long long FaultyFileSystem::length(int handle) {
  injected_.reset();
  return real_.length(handle);
}

bool FaultyFileSystem::truncate(int handle, std::uint64_t length) {
  if (fails_here(change("truncate " + names_[handle]), "ftruncate")) return false;
  return real_.truncate(handle, length);
}

bool FaultyFileSystem::sync(int handle) {
  const std::optional<Fault> fault = change("sync " + names_[handle]);
  if (fails_here(fault, "fsync")) return false;
  if (fail_syncs || (!failing_sync.empty() && names_[handle] == failing_sync)) {
    inject("fsync", EIO);
    return false;
  }
  return real_.sync(handle);
}

void FaultyFileSystem::close(int handle) {
  log.push_back("close " + names_[handle]);
  names_.erase(handle);
  real_.close(handle);
}

void FaultyFileSystem::close_everything() {
  while (!names_.empty()) close(names_.begin()->first);
}

bool FaultyFileSystem::exists(const std::string& path) {
  injected_.reset();
  return real_.exists(path);
}

bool FaultyFileSystem::remove(const std::string& path) {
  if (fails_here(change("remove " + name_of(path)), "unlink")) return false;
  return real_.remove(path);
}

bool FaultyFileSystem::sync_folder(const std::string& folder) {
  if (fails_here(change("sync folder " + name_of(folder)), "fsync")) return false;
  return real_.sync_folder(folder);
}

bool FaultyFileSystem::make_folder(const std::string& path) {
  if (fails_here(change("make folder " + name_of(path)), "mkdir")) return false;
  return real_.make_folder(path);
}

bool FaultyFileSystem::remove_folder(const std::string& path) {
  if (fails_here(change("remove folder " + name_of(path)), "rmdir")) return false;
  return real_.remove_folder(path);
}

bool FaultyFileSystem::rename(const std::string& from, const std::string& to) {
  if (fails_here(change("rename " + name_of(from) + " " + name_of(to)), "rename")) return false;
  return real_.rename(from, to);
}

FileFailure FaultyFileSystem::last_failure() const {
  return injected_ ? *injected_ : real_.last_failure();
}

}  // namespace claimpad::testing
