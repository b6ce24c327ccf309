#include "store/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

namespace claimpad {

FileStatus FileStatus::failure(std::string call, std::string path, int error) {
  FileStatus status;
  status.call_ = std::move(call);
  status.path_ = std::move(path);
  status.error_ = error != 0 ? error : EIO;
  return status;
}

bool FileStatus::disk_full() const {
  return error_ == ENOSPC || error_ == EDQUOT || error_ == EFBIG;
}

void raise_file_error(int number, ErrorSite site, const FileStatus& status) {
  raise_system_error(number, site, status.call(), status.path(), status.error());
}

void raise_write_error(ErrorSite site, const FileStatus& status) {
  raise_file_error(status.disk_full() ? 12 : 21, site, status);
}

std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string in_folder(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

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
// taken at open goes away with the descriptor at close. The path of each
// open handle is kept for what a failed call on it says.
class PosixFileSystem final : public FileSystem {
 public:
  FileResult<int> open_exclusive(const std::string& path) override {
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
    if (fd < 0) return {-1, failed("open", path)};
    if (const FileStatus status = usable(fd, LOCK_EX, path); !status.ok()) {
      return {-1, unmade(created, path, status)};
    }
    if (created) {
      // Owner-only whatever the umask took away: medical data stays
      // private, and the owner can always open the file again. A file
      // system without permissions (FAT) refuses the change; that is no
      // reason to refuse the file.
      ::fchmod(fd, 0600);
      // The new entry must outlive a crash like the records written later.
      if (const int error = folder_sync_error(folder_of(path)); error != 0) {
        ::close(fd);
        return {-1, FileStatus::failure("fsync", folder_of(path), error)};
      }
    }
    return {held(fd, path), {}};
  }

  FileResult<int> open_shared(const std::string& path) override {
    const int fd = open_retrying(path, O_RDONLY | no_link, 0);
    if (fd < 0) return {-1, failed("open", path)};
    if (const FileStatus status = usable(fd, LOCK_SH, path); !status.ok()) return {-1, status};
    return {held(fd, path), {}};
  }

  FileResult<int> create_new(const std::string& path) override {
    const int fd = open_retrying(path, O_RDWR | O_CREAT | O_EXCL | no_link, 0600);
    if (fd < 0) return {-1, failed("open", path)};
    ::fchmod(fd, 0600);  // as open_exclusive, whatever the umask
    if (const FileStatus status = usable(fd, LOCK_EX, path); !status.ok()) {
      return {-1, unmade(true, path, status)};
    }
    return {held(fd, path), {}};
  }

  FileResult<MadeFile> create_temporary(const std::string& folder, const std::string& prefix,
                                        unsigned mode) override {
    std::string path = in_folder(folder, prefix + "XXXXXX");
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);  // a new file, never a link
    if (fd < 0) return {{}, failed("open", in_folder(folder, prefix))};
    // Private whatever the umask says; the wrap tool's output also runs.
    if (::fchmod(fd, static_cast<mode_t>(mode & 0700)) != 0) {
      const FileStatus status = failed("fchmod", path);
      ::close(fd);
      ::unlink(path.c_str());
      return {{}, status};
    }
    return {{held(fd, path), path}, {}};
  }

  FileResult<std::string> create_temporary_folder(const std::string& folder,
                                                  const std::string& prefix) override {
    std::string path = in_folder(folder, prefix + "XXXXXX");
    if (::mkdtemp(path.data()) == nullptr) return {{}, failed("mkdir", in_folder(folder, prefix))};
    return {path, {}};
  }

  FileStatus seal(const std::string& path) override {
    const int fd = open_retrying(path, O_RDONLY | no_link, 0);
    if (fd < 0) return failed("open", path);
    FileStatus status;
    if (::fchmod(fd, 0600) != 0) {
      status = failed("chmod", path);
    } else if (::fsync(fd) != 0) {
      status = failed("fsync", path);
    }
    ::close(fd);
    return status;
  }

  FileResult<int> open_input(const std::string& path) override {
    const int fd = open_retrying(path, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return {-1, failed("open", path)};
    return {held(fd, path), {}};
  }

  // pread, and a failure only looks its path up in paths_, which only
  // opening and closing change.
  bool reads_from_many_threads() const override { return true; }

  FileResult<std::size_t> read_at(int handle, void* buffer, std::size_t count,
                                  std::uint64_t offset) override {
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
      ssize_t n = ::pread(handle, bytes + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return {done, failed("read", path_of(handle))};
      }
      if (n == 0) break;  // the end of the file
      done += static_cast<std::size_t>(n);
    }
    return {done, {}};
  }

  FileResult<std::size_t> write_at(int handle, const void* buffer, std::size_t count,
                                   std::uint64_t offset) override {
    const auto* bytes = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
      ssize_t n = ::pwrite(handle, bytes + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        // A full disk keeps what was stored so far; the status says why
        // the rest is missing.
        return {done, failed("write", path_of(handle))};
      }
      if (n == 0) return {done, FileStatus::failure("write", path_of(handle), ENOSPC)};
      done += static_cast<std::size_t>(n);
    }
    return {done, {}};
  }

  FileResult<std::uint64_t> length(int handle) override {
    struct stat status;
    if (::fstat(handle, &status) != 0) return {0, failed("fstat", path_of(handle))};
    return {static_cast<std::uint64_t>(status.st_size), {}};
  }

  FileStatus truncate(int handle, std::uint64_t length) override {
    while (::ftruncate(handle, static_cast<off_t>(length)) != 0) {
      if (errno != EINTR) return failed("ftruncate", path_of(handle));
    }
    return {};
  }

  FileStatus sync(int handle) override {
    if (::fsync(handle) == 0) return {};
    return failed("fsync", path_of(handle));
  }

  FileStatus close(int handle) override {
    const std::string path = path_of(handle);
    paths_.erase(handle);
    if (::close(handle) == 0) return {};
    return failed("close", path);
  }

  bool exists(const std::string& path) override {
    struct stat status;
    if (::lstat(path.c_str(), &status) == 0) return true;
    return errno != ENOENT && errno != ENOTDIR;
  }

  FileStatus remove(const std::string& path) override {
    if (::unlink(path.c_str()) == 0) return {};
    return failed("unlink", path);
  }

  FileStatus sync_folder(const std::string& folder) override {
    const int error = folder_sync_error(folder);
    if (error == 0) return {};
    return FileStatus::failure("fsync", folder, error);
  }

  FileStatus make_folder(const std::string& path) override {
    if (::mkdir(path.c_str(), 0700) != 0) return failed("mkdir", path);
    ::chmod(path.c_str(), 0700);  // owner-only whatever the umask left
    return {};
  }

  FileStatus remove_folder(const std::string& path) override {
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (!error) return {};
    return FileStatus::failure("rmdir", path, error.value());
  }

  FileStatus rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) == 0) return {};
    return failed("rename", from);
  }

 private:
  static FileStatus failed(const char* call, const std::string& path) {
    return FileStatus::failure(call, path, errno);
  }

  int held(int fd, const std::string& path) {
    paths_[fd] = path;
    return fd;
  }
  std::string path_of(int handle) const {
    const auto found = paths_.find(handle);
    return found == paths_.end() ? std::string() : found->second;
  }

  // A file this call made but cannot hand over (its lock was refused) is
  // taken out again, so a failed call leaves nothing behind: an empty
  // journal beside the parts would read as a save cut short.
  static FileStatus unmade(bool created, const std::string& path, const FileStatus& status) {
    if (created) ::unlink(path.c_str());
    return status;
  }

  // Only plain files of this user hold records: a device, a pipe or
  // another user's file is refused like any other file the system will not
  // give. Then the lock, non-blocking: a second copy of the program is
  // refused at once instead of waiting for the first one to end. Closes the
  // file when it cannot be used.
  static FileStatus usable(int fd, int lock, const std::string& path) {
    struct stat status;
    FileStatus refused;
    if (::fstat(fd, &status) != 0) {
      refused = failed("fstat", path);
    } else if (!S_ISREG(status.st_mode)) {
      refused = FileStatus::failure("open", path, EINVAL);
    } else if (status.st_uid != ::geteuid()) {
      refused = FileStatus::failure("open", path, EPERM);
    } else if (lock_retrying(fd, lock)) {
      return {};
    } else {
      refused = failed("flock", path);
    }
    ::close(fd);
    return refused;
  }

  static bool lock_retrying(int fd, int lock) {
    while (true) {
      if (::flock(fd, lock | LOCK_NB) == 0) return true;
      if (errno != EINTR) return false;
    }
  }

  std::map<int, std::string> paths_;
};

}  // namespace

FileSystem& posix_file_system() {
  static PosixFileSystem file_system;
  return file_system;
}

}  // namespace claimpad
