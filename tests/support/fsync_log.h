// Every fsync the store really makes, by the path of what was synced. A test
// program that links this file has its own fsync (and mkdir) stand in for
// the C library's (the store is linked in statically): it logs while
// `fsync_log` points somewhere, tells `disk_call_watcher` while one is set,
// and passes the call on to the kernel. So a test sees what reaches the
// disk, not only what the FileSystem seam was asked for.
#pragma once

#include <string>
#include <vector>

namespace claimpad::testing {

extern std::vector<std::string>* fsync_log;

// Told of each real fsync and each folder made, with the absolute path of
// what was synced or made, as the calls happen.
class DiskCallWatcher {
 public:
  virtual ~DiskCallWatcher() = default;
  virtual void synced(const std::string& path) = 0;
  virtual void made_folder(const std::string& path) = 0;
};
extern DiskCallWatcher* disk_call_watcher;

}  // namespace claimpad::testing
