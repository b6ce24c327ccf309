#include "support/fsync_log.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

namespace claimpad::testing {

std::vector<std::string>* fsync_log = nullptr;

}  // namespace claimpad::testing

extern "C" int fsync(int fd) {
  using claimpad::testing::fsync_log;
  if (fsync_log != nullptr) {
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path);
    fsync_log->push_back(n > 0 ? std::string(path, static_cast<std::size_t>(n)) : "?");
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}
