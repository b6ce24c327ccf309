/*
 * Defines fsync and mkdir for the test program, reporting each call to the log or the watcher that
 * is set and reaching the kernel through direct system calls.
 */
#include "support/fsync_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

namespace claimpad::testing {

std::vector<std::string>* fsync_log = nullptr;
DiskCallWatcher* disk_call_watcher = nullptr;

}  // namespace claimpad::testing

extern "C" int fsync(int fd) {
  using claimpad::testing::disk_call_watcher;
  using claimpad::testing::fsync_log;
  if (fsync_log != nullptr || disk_call_watcher != nullptr) {
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink adds no closing NUL, so the string is built from the length it returns.
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path);
    const std::string synced = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : "?";
    // Reported before the kernel is called, so a sync that then fails is told as well.
    if (fsync_log != nullptr) fsync_log->push_back(synced);
    if (disk_call_watcher != nullptr) disk_call_watcher->synced(synced);
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int mkdir(const char* path, mode_t mode) {
  const int result = static_cast<int>(::syscall(SYS_mkdirat, AT_FDCWD, path, mode));
  using claimpad::testing::disk_call_watcher;
  if (result == 0 && disk_call_watcher != nullptr) {
    std::error_code ignored;
    // canonical needs an existing path, which is why it follows the successful call.
    disk_call_watcher->made_folder(std::filesystem::canonical(path, ignored).string());
  }
  return result;
}
