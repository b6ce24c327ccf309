// Preloaded into a program of ours that a test runs as its own process
// (LD_PRELOAD), this logs what the program's file calls change on the disk,
// in the order they happen, into the file CLAIMPAD_DISK_LOG names: files
// made, bytes written with their offset, lengths cut, syncs that worked,
// names removed and renamed, folders made. Each call is passed on to the C
// library. support/preload_log.h reads the log back as a DiskLog.
//
// Each entry is one line "KIND PATH\tTO\tOFFSET\tCOUNT\n" followed by COUNT
// bytes (those written). Paths are absolute: an open file's as the system
// names it, a path given relative to the current folder joined to it.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

extern "C" {

static int log_fd = -2;  // -2: not opened yet, -1: no log

static void put_all(const char* bytes, size_t count) {
  while (count > 0) {
    const long n = syscall(SYS_write, log_fd, bytes, count);
    if (n <= 0) return;
    bytes += n;
    count -= (size_t)n;
  }
}

static void note(const char* kind, const char* path, const char* to, long long offset,
                 const void* bytes, size_t count) {
  if (log_fd == -2) {
    const char* name = getenv("CLAIMPAD_DISK_LOG");
    log_fd = name == nullptr ? -1
                             : (int)syscall(SYS_openat, AT_FDCWD, name,
                                            O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }
  if (log_fd < 0) return;
  char line[3 * PATH_MAX];
  const int length =
      snprintf(line, sizeof line, "%s %s\t%s\t%lld\t%zu\n", kind, path, to, offset, count);
  if (length <= 0 || (size_t)length >= sizeof line) return;
  put_all(line, (size_t)length);
  put_all((const char*)bytes, count);
}

// The absolute path of an open file; empty when it cannot be told.
static void path_of_fd(int fd, char* path) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, PATH_MAX - 1);
  path[n > 0 ? n : 0] = '\0';
}

static void absolute(const char* given, char* path) {
  if (given[0] == '/') {
    snprintf(path, PATH_MAX, "%s", given);
  } else {
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr) here[0] = '\0';
    snprintf(path, PATH_MAX, "%s/%s", here, given);
  }
}

// Logs a name made or taken away by a call that worked (a folder made, a
// file or folder removed), at its absolute path.
static void note_name(const char* kind, const char* given) {
  char full[PATH_MAX];
  absolute(given, full);
  note(kind, full, "", 0, nullptr, 0);
}

// The absolute path of a name given to an ...at() call.
static void absolute_at(int folder, const char* given, char* path) {
  if (folder == AT_FDCWD || given[0] == '/') {
    absolute(given, path);
    return;
  }
  char base[PATH_MAX];
  path_of_fd(folder, base);
  // A path too long to tell is logged empty, and so left out.
  if (snprintf(path, PATH_MAX, "%s/%s", base, given) >= PATH_MAX) path[0] = '\0';
}

static int regular(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

static int missing(const char* path) {
  struct stat status;
  return lstat(path, &status) != 0;
}

// The C library's own function of that name.
#define REAL(name, ...) \
  static const auto real = reinterpret_cast<__VA_ARGS__>(dlsym(RTLD_NEXT, name))

static int opened(int fd, int was_missing) {
  if (fd >= 0 && was_missing) {
    char path[PATH_MAX];
    path_of_fd(fd, path);
    note("make", path, "", 0, nullptr, 0);
  }
  return fd;
}

using OpenFunction = int (*)(const char*, int, ...);

// An open by `real`, noting the file it made.
static int open_noting(OpenFunction real, const char* path, int flags, mode_t mode) {
  const int was_missing = (flags & O_CREAT) && missing(path);
  return opened(real(path, flags, mode), was_missing);
}

// The mode is there only when the flags make a file.
#define MODE_OF(flags, mode)                       \
  mode_t mode = 0;                                 \
  if ((flags) & (O_CREAT | O_TMPFILE)) {           \
    va_list list;                                  \
    va_start(list, flags);                         \
    mode = static_cast<mode_t>(va_arg(list, int)); \
    va_end(list);                                  \
  }

int open(const char* path, int flags, ...) {
  REAL("open", OpenFunction);
  MODE_OF(flags, mode);
  return open_noting(real, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  REAL("open64", OpenFunction);
  MODE_OF(flags, mode);
  return open_noting(real, path, flags, mode);
}

using OpenAtFunction = int (*)(int, const char*, int, ...);

static int open_at_noting(OpenAtFunction real, int folder, const char* path, int flags,
                          mode_t mode) {
  char full[PATH_MAX];
  absolute_at(folder, path, full);
  const int was_missing = (flags & O_CREAT) && missing(full);
  return opened(real(folder, path, flags, mode), was_missing);
}

int openat(int folder, const char* path, int flags, ...) {
  REAL("openat", OpenAtFunction);
  MODE_OF(flags, mode);
  return open_at_noting(real, folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
  REAL("openat64", OpenAtFunction);
  MODE_OF(flags, mode);
  return open_at_noting(real, folder, path, flags, mode);
}

int mkostemp(char* pattern, int flags) {
  REAL("mkostemp", int (*)(char*, int));
  return opened(real(pattern, flags), 1);
}

int mkstemp(char* pattern) {
  REAL("mkstemp", int (*)(char*));
  return opened(real(pattern), 1);
}

static void written(int fd, const void* bytes, ssize_t count, long long offset) {
  if (count <= 0 || !regular(fd)) return;
  char path[PATH_MAX];
  path_of_fd(fd, path);
  note("write", path, "", offset, bytes, (size_t)count);
}

ssize_t write(int fd, const void* bytes, size_t count) {
  REAL("write", ssize_t(*)(int, const void*, size_t));
  const long long offset = regular(fd) ? (long long)lseek(fd, 0, SEEK_CUR) : 0;
  const ssize_t n = real(fd, bytes, count);
  written(fd, bytes, n, offset);
  return n;
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
  REAL("pwrite", ssize_t(*)(int, const void*, size_t, off_t));
  const ssize_t n = real(fd, bytes, count, offset);
  written(fd, bytes, n, (long long)offset);
  return n;
}

ssize_t pwrite64(int fd, const void* bytes, size_t count, off_t offset) {
  REAL("pwrite64", ssize_t(*)(int, const void*, size_t, off_t));
  const ssize_t n = real(fd, bytes, count, offset);
  written(fd, bytes, n, (long long)offset);
  return n;
}

int ftruncate(int fd, off_t length) {
  REAL("ftruncate", int (*)(int, off_t));
  const int result = real(fd, length);
  if (result == 0) {
    char path[PATH_MAX];
    path_of_fd(fd, path);
    note("cut", path, "", (long long)length, nullptr, 0);
  }
  return result;
}

int fsync(int fd) {
  REAL("fsync", int (*)(int));
  char path[PATH_MAX];
  path_of_fd(fd, path);
  struct stat status;
  const int folder = fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
  const int result = real(fd);
  if (result == 0) note(folder ? "syncfolder" : "sync", path, "", 0, nullptr, 0);
  return result;
}

int rename(const char* from, const char* to) {
  REAL("rename", int (*)(const char*, const char*));
  const int result = real(from, to);
  if (result == 0) {
    char from_path[PATH_MAX], to_path[PATH_MAX];
    absolute(from, from_path);
    absolute(to, to_path);
    note("rename", from_path, to_path, 0, nullptr, 0);
  }
  return result;
}

int unlink(const char* path) {
  REAL("unlink", int (*)(const char*));
  const int result = real(path);
  if (result == 0) note_name("remove", path);
  return result;
}

int mkdir(const char* path, mode_t mode) {
  REAL("mkdir", int (*)(const char*, mode_t));
  const int result = real(path, mode);
  if (result == 0) note_name("makefolder", path);
  return result;
}

char* mkdtemp(char* pattern) {
  REAL("mkdtemp", char* (*)(char*));
  char* made = real(pattern);
  if (made != nullptr) note_name("makefolder", made);
  return made;
}

int rmdir(const char* path) {
  REAL("rmdir", int (*)(const char*));
  const int result = real(path);
  if (result == 0) note_name("remove", path);
  return result;
}

// The C library's remove() takes the name away with its own inner calls.
int remove(const char* path) {
  REAL("remove", int (*)(const char*));
  char full[PATH_MAX];
  absolute(path, full);
  const int result = real(path);
  if (result == 0) note("remove", full, "", 0, nullptr, 0);
  return result;
}

int unlinkat(int folder, const char* path, int flags) {
  REAL("unlinkat", int (*)(int, const char*, int));
  char full[PATH_MAX];
  absolute_at(folder, path, full);
  const int result = real(folder, path, flags);
  if (result == 0) note("remove", full, "", 0, nullptr, 0);
  return result;
}

int renameat(int from_folder, const char* from, int to_folder, const char* to) {
  REAL("renameat", int (*)(int, const char*, int, const char*));
  char from_path[PATH_MAX], to_path[PATH_MAX];
  absolute_at(from_folder, from, from_path);
  absolute_at(to_folder, to, to_path);
  const int result = real(from_folder, from, to_folder, to);
  if (result == 0) note("rename", from_path, to_path, 0, nullptr, 0);
  return result;
}

}  // extern "C"
