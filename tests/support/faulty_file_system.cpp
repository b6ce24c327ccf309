#include "support/faulty_file_system.h"

#include <cerrno>
#include <filesystem>

namespace claimpad::testing {

void FaultyFileSystem::inject(const char* call, int error) {
  errno = error;
  injected_ = FileFailure{call, error};
}

int FaultyFileSystem::open_exclusive(const std::string& path) {
  injected_.reset();
  const int handle = real_.open_exclusive(path);
  if (handle >= 0) names_[handle] = std::filesystem::path(path).filename().string();
  return handle;
}

int FaultyFileSystem::open_shared(const std::string& path) {
  injected_.reset();
  const int handle = real_.open_shared(path);
  if (handle >= 0) names_[handle] = std::filesystem::path(path).filename().string();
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
  injected_.reset();
  log.push_back("write " + names_[handle]);
  if (fail_writes) {
    inject("write", EIO);
    return -1;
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

bool FaultyFileSystem::sync(int handle) {
  injected_.reset();
  log.push_back("sync " + names_[handle]);
  if (fail_syncs || (!failing_sync.empty() && names_[handle] == failing_sync)) {
    inject("fsync", EIO);
    return false;
  }
  return real_.sync(handle);
}

void FaultyFileSystem::close(int handle) {
  log.push_back("close " + names_[handle]);
  real_.close(handle);
}

FileFailure FaultyFileSystem::last_failure() const {
  return injected_ ? *injected_ : real_.last_failure();
}

}  // namespace claimpad::testing
