// The real files with faults a test switches on: reads, writes or syncs that
// fail (EIO), a disk that runs full (ENOSPC), the sync of one named file that
// fails. Every write, sync and close is also logged with the file's name, so
// a test can check the order in which the store touches its files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/file_system.h"

namespace claimpad::testing {

class FaultyFileSystem final : public FileSystem {
 public:
  bool fail_reads = false;
  bool fail_writes = false;
  bool fail_syncs = false;
  long long room = -1;       // bytes the disk still takes (0: full); -1 for no limit
  std::string failing_sync;  // the name of the file whose sync fails, if any
  // "write NAME", "sync NAME" and "close NAME", in the order they happened.
  std::vector<std::string> log;

  int open_exclusive(const std::string& path) override;
  int open_shared(const std::string& path) override;
  long long read_at(int handle, void* buffer, std::size_t count, std::uint64_t offset) override;
  long long write_at(int handle, const void* buffer, std::size_t count,
                     std::uint64_t offset) override;
  long long length(int handle) override;
  bool sync(int handle) override;
  void close(int handle) override;
  FileFailure last_failure() const override;

 private:
  FileSystem& real_ = posix_file_system();
  std::map<int, std::string> names_;  // of the open files, by handle
  std::optional<FileFailure> injected_;  // the cause of the last fault made here
  // Notes a fault made here, with the errno the system would have given.
  void inject(const char* call, int error);
};

}  // namespace claimpad::testing
