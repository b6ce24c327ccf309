// The seam between the store and the operating system's files.
//
// Everything the store does to a file goes through a FileSystem, so tests can
// make a write come up short (a full disk) or a read fail. The real one is
// POSIX: an owner-only file (0600) held under a non-blocking exclusive lock
// for as long as it is open, so a second copy of the program is refused
// instead of corrupting the store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace claimpad {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens a file for reading and writing with exclusive use, creating it
  // empty (0600) when it does not exist. A handle of 0 or more, or -1 when
  // the file can be neither opened nor created, or another holder has it.
  virtual int open_exclusive(const std::string& path) = 0;
  // Bytes transferred, or -1 on an error.
  virtual long long read_at(int handle, void* buffer, std::size_t count, std::uint64_t offset) = 0;
  virtual long long write_at(int handle, const void* buffer, std::size_t count,
                             std::uint64_t offset) = 0;
  // The file's length in bytes, or -1 on an error.
  virtual long long length(int handle) = 0;
  // Makes what was written durable; false on an error.
  virtual bool sync(int handle) = 0;
  virtual void close(int handle) = 0;
};

// The operating system's files. A file they create is owner-only (0600)
// whatever the umask, and its entry in the folder is made durable at once.
FileSystem& posix_file_system();

// Makes the entries of a folder (files or folders made in it) durable; false
// only when the disk refused the transfer.
bool sync_folder(const std::string& folder);

}  // namespace claimpad
