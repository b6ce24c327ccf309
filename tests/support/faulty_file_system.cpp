#include "support/faulty_file_system.h"

#include <filesystem>

namespace claimpad::testing {

int FaultyFileSystem::open_exclusive(const std::string& path) {
  const int handle = real_.open_exclusive(path);
  if (handle >= 0) names_[handle] = std::filesystem::path(path).filename().string();
  return handle;
}

long long FaultyFileSystem::read_at(int handle, void* buffer, std::size_t count,
                                    std::uint64_t offset) {
  return fail_reads ? -1 : real_.read_at(handle, buffer, count, offset);
}

// A full disk takes what room is left and no more: a short write.
long long FaultyFileSystem::write_at(int handle, const void* buffer, std::size_t count,
                                     std::uint64_t offset) {
  log.push_back("write " + names_[handle]);
  if (fail_writes) return -1;
  if (room >= 0 && static_cast<long long>(count) > room) count = static_cast<std::size_t>(room);
  const long long done = real_.write_at(handle, buffer, count, offset);
  if (room >= 0 && done > 0) room -= done;
  return done;
}

long long FaultyFileSystem::length(int handle) { return real_.length(handle); }

bool FaultyFileSystem::sync(int handle) {
  log.push_back("sync " + names_[handle]);
  if (fail_syncs) return false;
  if (!failing_sync.empty() && names_[handle] == failing_sync) return false;
  return real_.sync(handle);
}

void FaultyFileSystem::close(int handle) {
  log.push_back("close " + names_[handle]);
  real_.close(handle);
}

}  // namespace claimpad::testing
