#include "store/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace claimpad {

namespace {

// Every open refuses a link as its last name, and a FIFO never blocks the
// open (it is refused as no plain file right after).
constexpr int no_link = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

int open_retrying(const std::string& path, int flags, mode_t mode) {
  while (true) {
    int fd = ::open(path.c_str(), flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// 0, or the errno of the folder's fsync that the disk refused.
int folder_sync_error(const std::string& folder) {
  const int fd = open_retrying(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  // A folder that cannot be read (write and search rights only) cannot be
  // synced from here; its entries then stand as the file system keeps them.
  if (fd < 0) return 0;
  int error = 0;
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    // Some file systems cannot sync a folder at all (EINVAL); only a failed
    // transfer to the disk is a failure.
    if (errno == EIO || errno == ENOSPC || errno == EDQUOT) error = errno;
    break;
  }
  ::close(fd);
  return error;
}

// The operating system's files. Every handle is a file descriptor; the lock
// taken at open goes away with the descriptor at close.
class PosixFileSystem final : public FileSystem {
 public:
  int open_exclusive(const std::string& path) override {
    // An existing file is opened as it is; a missing one is made with
    // create-or-fail, so the program knows when the file is its own new one.
    bool created = false;
    int fd = open_retrying(path, O_RDWR | no_link, 0);
    if (fd < 0 && errno == ENOENT) {
      fd = open_retrying(path, O_RDWR | O_CREAT | O_EXCL | no_link, 0600);
      created = fd >= 0;
      // Made by someone else meanwhile: opened as it now stands, and so
      // refused when it is a link (a dangling one too: nothing is made
      // where a link points).
      if (fd < 0 && errno == EEXIST) fd = open_retrying(path, O_RDWR | no_link, 0);
    }
    if (fd < 0) return failed("open");
    if (!usable(fd, LOCK_EX)) return unmade(created, path);
    if (created) {
      // Owner-only whatever the umask took away: medical data stays
      // private, and the owner can always open the file again. A file
      // system without permissions (FAT) refuses the change; that is no
      // reason to refuse the file.
      ::fchmod(fd, 0600);
      // The new entry must outlive a crash like the records written later.
      if (const int error = folder_sync_error(folder_of(path)); error != 0) {
        errno = error;
        failed("fsync");
        ::close(fd);
        return -1;
      }
    }
    return fd;
  }

  int open_shared(const std::string& path) override {
    const int fd = open_retrying(path, O_RDONLY | no_link, 0);
    if (fd < 0) return failed("open");
    if (!usable(fd, LOCK_SH)) return -1;
    return fd;
  }

  int create_new(const std::string& path) override {
    const int fd = open_retrying(path, O_RDWR | O_CREAT | O_EXCL | no_link, 0600);
    if (fd < 0) return failed("open");
    ::fchmod(fd, 0600);  // as open_exclusive, whatever the umask
    if (!usable(fd, LOCK_EX)) return unmade(true, path);
    return fd;
  }

  FileFailure last_failure() const override { return failure_; }

  long long read_at(int handle, void* buffer, std::size_t count, std::uint64_t offset) override {
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
      ssize_t n = ::pread(handle, bytes + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return failed("read");
      }
      if (n == 0) break;  // the end of the file
      done += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(done);
  }

  long long write_at(int handle, const void* buffer, std::size_t count,
                     std::uint64_t offset) override {
    const auto* bytes = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
      ssize_t n = ::pwrite(handle, bytes + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        // A full disk is a short write (what was stored so far); anything
        // else is a refused write.
        if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
          failed("write");
          break;
        }
        return failed("write");
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(done);
  }

  long long length(int handle) override {
    struct stat status;
    if (::fstat(handle, &status) != 0) return failed("fstat");
    return static_cast<long long>(status.st_size);
  }

  bool truncate(int handle, std::uint64_t length) override {
    while (::ftruncate(handle, static_cast<off_t>(length)) != 0) {
      if (errno == EINTR) continue;
      failed("ftruncate");
      return false;
    }
    return true;
  }

  bool sync(int handle) override {
    if (::fsync(handle) == 0) return true;
    failed("fsync");
    return false;
  }

  void close(int handle) override { ::close(handle); }

  bool exists(const std::string& path) override {
    struct stat status;
    if (::lstat(path.c_str(), &status) == 0) return true;
    // A name that cannot be looked at is taken as there: the open that
    // follows then says why it cannot be had.
    return errno != ENOENT && errno != ENOTDIR;
  }

  bool remove(const std::string& path) override {
    if (::unlink(path.c_str()) == 0) return true;
    failed("unlink");
    return false;
  }

  bool make_folder(const std::string& path) override {
    if (::mkdir(path.c_str(), 0700) != 0) {
      failed("mkdir");
      return false;
    }
    ::chmod(path.c_str(), 0700);  // owner-only whatever the umask left
    return true;
  }

  bool remove_folder(const std::string& path) override {
    if (::rmdir(path.c_str()) == 0) return true;
    failed("rmdir");
    return false;
  }

  bool rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    failed("rename");
    return false;
  }

  bool sync_folder(const std::string& folder) override {
    const int error = folder_sync_error(folder);
    if (error == 0) return true;
    errno = error;
    failed("fsync");
    return false;
  }

 private:
  // Notes the call that failed with the errno it left; returns -1.
  int failed(const char* call) {
    failure_ = {call, errno};
    return -1;
  }

  // A file this call made but cannot hand over (its lock was refused) is
  // taken out again, so a failed call leaves nothing behind: an empty
  // journal beside the parts would read as a save cut short. Keeps the
  // errno of the failure; returns -1.
  static int unmade(bool created, const std::string& path) {
    if (created) {
      const int error = errno;
      ::unlink(path.c_str());
      errno = error;
    }
    return -1;
  }

  // Only plain files of this user hold records: a device, a pipe or
  // another user's file is refused like any other file the system will not
  // give. Then the lock, non-blocking: a second copy of the program is
  // refused at once instead of waiting for the first one to end. Closes the
  // file when it cannot be used.
  bool usable(int fd, int lock) {
    struct stat status;
    if (::fstat(fd, &status) != 0) {
      failed("fstat");
    } else if (!S_ISREG(status.st_mode)) {
      errno = EINVAL;
      failed("open");
    } else if (status.st_uid != ::geteuid()) {
      errno = EPERM;
      failed("open");
    } else if (lock_retrying(fd, lock)) {
      return true;
    } else {
      failed("flock");
    }
    ::close(fd);
    return false;
  }

  static bool lock_retrying(int fd, int lock) {
    while (true) {
      if (::flock(fd, lock | LOCK_NB) == 0) return true;
      if (errno != EINTR) return false;
    }
  }

  FileFailure failure_;
};

}  // namespace

bool sync_folder(const std::string& folder) { return folder_sync_error(folder) == 0; }

std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

FileSystem& posix_file_system() {
  static PosixFileSystem file_system;
  return file_system;
}

}  // namespace claimpad
