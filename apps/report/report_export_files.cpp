/*
 * Carries out the export's file work with POSIX calls and turns their results into the plain
 * answers of ExportFiles. A handle is a file descriptor: create_temporary opens it, write and sync
 * use it, and close ends it. Failures noted on the way share one failure_, so last_failure() tells
 * of the latest one and a later success does not clear it.
 */
#include "report/report_export_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace claimpad::report {

namespace {

class PosixExportFiles final : public ExportFiles {
 public:
  int create_temporary(const std::string& folder, const std::string& prefix,
                       std::string& path) override {
    // The six X's are the pattern that mkostemp overwrites in place, so `path` then holds the real
    // name.
    path = folder + "/" + prefix + "XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return failed("open");
    // Medical data is private, whatever the umask says.
    ::fchmod(fd, 0600);
    return fd;
  }

  bool create_private_folder(const std::string& folder, const std::string& prefix,
                             std::string& path) override {
    path = folder + "/" + prefix + "XXXXXX";
    if (::mkdtemp(path.data()) == nullptr) return refused("mkdir");
    return true;
  }

  bool write(int handle, std::string_view bytes) override {
    // One call may take only part of the bytes: if 4096 of 10000 are written, the loop goes on
    // with the other 5904.
    while (!bytes.empty()) {
      const ssize_t n = ::write(handle, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A return of 0 sets no errno, so one is supplied for failed() to record.
        if (n == 0) errno = ENOSPC;
        return refused("write");
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  bool sync(int handle) override { return ::fsync(handle) == 0 || refused("fsync"); }

  // A close can be the first to report a write that did not reach the disk.
  bool close(int handle) override { return ::close(handle) == 0 || refused("close"); }

  bool rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 || refused("rename");
  }

  bool sync_folder(const std::string& folder) override {
    // The qualified name reaches the free function; a bare one would find this method.
    return claimpad::sync_folder(folder) || refused("fsync");
  }

  bool seal(const std::string& path) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return refused("open");
    if ((::fchmod(fd, 0600) != 0 && refused("chmod")) || !sync(fd)) {
      ::close(fd);
      return false;
    }
    return close(fd);
  }

  // The result is dropped, so clean-up leaves an earlier failure_ as it was.
  void remove(const std::string& path) override { ::unlink(path.c_str()); }

  void remove_folder(const std::string& path) override {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }

  FileFailure last_failure() const override { return failure_; }

 private:
  // Notes the call that failed with the errno it left; returns -1.
  int failed(const char* call) {
    failure_ = {call, errno};
    return -1;
  }
  bool refused(const char* call) {
    failed(call);
    return false;
  }

  FileFailure failure_;
};

}  // namespace

ExportFiles& posix_export_files() {
  static PosixExportFiles files;
  return files;
}

}  // namespace claimpad::report
