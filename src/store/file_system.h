// The seam between the store and the operating system's files.
//
// The store library: fixed-record files, the billing layout, the data drives
// and this seam. It uses the core library only; it never draws on a screen
// or reads a key, so a program without a terminal can read the store.
//
// Everything the store does to a file goes through a FileSystem, so tests can
// make a write come up short (a full disk), a read or a sync fail, or the
// program die at any call. A failed call leaves its cause in last_failure(),
// so the failure report can keep what the system said. The real one is
// POSIX: an owner-only file (0600) held under a non-blocking lock for as long
// as it is open, exclusive for the program that writes the store, shared for
// readers, so a second writer is refused instead of corrupting the store.
//
// No open follows a link: a name that is a symbolic link (dangling or not),
// or a file that belongs to another user, is refused like a file that cannot
// be opened, and nothing is ever created through a link. Only the last part
// of a path is checked; the folders on the way are the user's to choose.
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
  // Makes a new, empty file (0600) for reading and writing with exclusive
  // use. -1 when the name is taken, by anything, or the file cannot be made.
  // Its entry in the folder becomes durable only with sync_folder.
  virtual int create_new(const std::string& path) = 0;
  // Bytes transferred, or -1 on an error.
  virtual long long read_at(int handle, void* buffer, std::size_t count, std::uint64_t offset) = 0;
  virtual long long write_at(int handle, const void* buffer, std::size_t count,
                             std::uint64_t offset) = 0;
  // The file's length in bytes, or -1 on an error.
  virtual long long length(int handle) = 0;
  // Cuts the file to `length` bytes, or extends it with NUL bytes; false on
  // an error.
  virtual bool truncate(int handle, std::uint64_t length) = 0;
  // Makes what was written durable; false on an error.
  virtual bool sync(int handle) = 0;
  virtual void close(int handle) = 0;
  // Whether the name is taken in its folder, by a file, a folder or a link.
  virtual bool exists(const std::string& path) = 0;
  // Takes the name out of its folder (a link itself, never what it points
  // to); false on an error, a missing name included.
  virtual bool remove(const std::string& path) = 0;
  // Makes the entries of a folder durable; false only when the disk refused
  // the transfer.
  virtual bool sync_folder(const std::string& folder) = 0;
  // Makes a new folder, owner-only (0700) whatever the umask; false when the
  // name is taken or the folder cannot be made. Its entry becomes durable
  // only with sync_folder of the folder it lies in.
  virtual bool make_folder(const std::string& path) = 0;
  // Removes an empty folder (never a link's target); false on an error.
  virtual bool remove_folder(const std::string& path) = 0;
  // Gives a file or folder a new name in the same file system, replacing a
  // file of that name; false on an error. Durable with sync_folder.
  virtual bool rename(const std::string& from, const std::string& to) = 0;
  // Why the last call that failed, failed.
  virtual FileFailure last_failure() const = 0;
};

// The operating system's files. A file they create is owner-only (0600)
// whatever the umask, and its entry in the folder is made durable at once.
FileSystem& posix_file_system();

// Makes the entries of a folder (files or folders made in it) durable; false
// only when the disk refused the transfer. The same as the real file
// system's sync_folder, for the folders the drives make.
bool sync_folder(const std::string& folder);

// The folder a path names its file in: "C" for "C/PART11.CLM", "." for a
// bare name.
std::string folder_of(const std::string& path);

}  // namespace claimpad
