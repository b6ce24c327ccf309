// The seam between the store and the operating system's files.
//
// The store library: fixed-record files, the billing layout, the data drives
// and this seam. It uses the core library only; it never draws on a screen
// or reads a key, so a program without a terminal can read the store.
//
// Everything the store does to a file goes through a FileSystem, so tests can
// make a write come up short (a full disk), a read or a sync fail. A failed
// call leaves its cause in last_failure(), so the failure report can keep
// what the system said. The real one is POSIX: an owner-only file (0600) held
// under a non-blocking lock for as long as it is open, exclusive for the
// program that writes the store, shared for readers, so a second writer is
// refused instead of corrupting the store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace claimpad {

// The system call that failed last and its error number (errno).
struct FileFailure {
  std::string call;
  int error = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens a file for reading and writing with exclusive use, creating it
  // empty (0600) when it does not exist. A handle of 0 or more, or -1 when
  // the file can be neither opened nor created, or another holder has it.
  virtual int open_exclusive(const std::string& path) = 0;
  // Opens an existing file for reading only, shared with other readers but
  // not with a writer. -1 when it is missing or a writer holds it.
  virtual int open_shared(const std::string& path) = 0;
  // Bytes transferred, or -1 on an error.
  virtual long long read_at(int handle, void* buffer, std::size_t count, std::uint64_t offset) = 0;
  virtual long long write_at(int handle, const void* buffer, std::size_t count,
                             std::uint64_t offset) = 0;
  // The file's length in bytes, or -1 on an error.
  virtual long long length(int handle) = 0;
  // Makes what was written durable; false on an error.
  virtual bool sync(int handle) = 0;
  virtual void close(int handle) = 0;
  // Why the last call that failed, failed.
  virtual FileFailure last_failure() const = 0;
};

// The operating system's files. A file they create is owner-only (0600)
// whatever the umask, and its entry in the folder is made durable at once.
FileSystem& posix_file_system();

// Makes the entries of a folder (files or folders made in it) durable; false
// only when the disk refused the transfer.
bool sync_folder(const std::string& folder);

}  // namespace claimpad
