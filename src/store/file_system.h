// The seam between the programs and the operating system's files.
//
// The store library: fixed-record files, the billing layout, the data drives
// and this seam. It uses the core library only; it never draws on a screen
// or reads a key, so a program without a terminal can read the store.
//
// Every call of ours on a file goes through a FileSystem: the store, its
// journal, the check and the repair, the drive folders and DRIVE.DAT, the
// report program's export and the wrap tool. So tests can make a write come
// up short (a full disk), a read or a sync fail, the program die at any
// call, or record every call to build the states a power loss may leave.
// Each call returns what it came to as a value (FileStatus: the call that
// failed, the path it was about and the error number), as a Status does;
// nothing is left behind for a later question.
//
// The real one is POSIX: an owner-only file (0600) held under a
// non-blocking lock for as long as it is open, exclusive for the program
// that writes the store, shared for readers, so a second writer is refused
// instead of corrupting the store.
//
// No open of a store file follows a link: a name that is a symbolic link
// (dangling or not), or a file that belongs to another user, is refused like
// a file that cannot be opened, and nothing is ever created through a link.
// Only the last part of a path is checked; the folders on the way (a drive
// folder, the data home) are the user's to choose and followed on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/failure.h"

namespace claimpad {

// What one call of the seam came to: done, or the call that failed (such as
// "open" or "fsync"), the path it was about and the error number.
class FileStatus {
 public:
  FileStatus() = default;  // done
  // A failure; an error number of 0 is taken as EIO, so a failure is never
  // mistaken for success.
  static FileStatus failure(std::string call, std::string path, int error);

  bool ok() const { return error_ == 0; }
  const std::string& call() const { return call_; }
  const std::string& path() const { return path_; }
  int error() const { return error_; }
  // The disk (or the user's quota, or the largest file) was full: what a
  // write that came up short met.
  bool disk_full() const;

 private:
  std::string call_;
  std::string path_;
  int error_ = 0;
};

// What a call that gives something came to: its value, and its status. A
// write's value is the bytes it stored, which a full disk makes fewer.
template <typename T>
struct FileResult {
  T value{};
  FileStatus status{};

  bool ok() const { return status.ok(); }
};

// A file made with a name of its own choosing, and that name.
struct MadeFile {
  int handle = -1;
  std::string path;
};

// The one way a failed call of the seam becomes a numbered failure: the
// failure `number` at `site`, keeping what the system said.
[[noreturn]] void raise_file_error(int number, ErrorSite site, const FileStatus& status);
// The same for a write that did not store everything: 12 when the disk was
// full, 21 when the write was refused.
[[noreturn]] void raise_write_error(ErrorSite site, const FileStatus& status);

// RunTimeError `number` at `site` for a call that failed (raise_file_error).
inline void raise_on_failure(const FileStatus& status, int number, ErrorSite site) {
  if (!status.ok()) raise_file_error(number, site, status);
}
// The value of a call that worked; RunTimeError `number` at `site` for one
// that failed.
template <typename T>
T value_or_raise(FileResult<T> result, int number, ErrorSite site) {
  raise_on_failure(result.status, number, site);
  return std::move(result.value);
}

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens a file for reading and writing with exclusive use, creating it
  // empty (0600) when it does not exist, its folder entry made durable. A
  // failure when the file can be neither opened nor created, or another
  // holder has it; a file this call made is removed again then.
  [[nodiscard]] virtual FileResult<int> open_exclusive(const std::string& path) = 0;
  // Opens an existing file for reading only, shared with other readers but
  // not with a writer. A failure when it is missing or a writer holds it.
  [[nodiscard]] virtual FileResult<int> open_shared(const std::string& path) = 0;
  // Makes a new, empty file (0600) for reading and writing with exclusive
  // use. A failure when the name is taken, by anything, or the file cannot
  // be made (nothing is left then). Its entry becomes durable only with
  // sync_folder.
  [[nodiscard]] virtual FileResult<int> create_new(const std::string& path) = 0;
  // Makes a new file with a free name that starts with `prefix` in
  // `folder`, owner-only with the rights `mode` (0600 or 0700) whatever the
  // umask, for writing; never through a link. For a file written whole and
  // then renamed over its final name.
  [[nodiscard]] virtual FileResult<MadeFile> create_temporary(const std::string& folder,
                                                              const std::string& prefix,
                                                              unsigned mode) = 0;
  // Makes a new, empty folder with a free name that starts with `prefix` in
  // `folder`, owner-only (0700): a private place for a file that a library
  // writes by its own name (the workbook). Its path.
  [[nodiscard]] virtual FileResult<std::string> create_temporary_folder(
      const std::string& folder, const std::string& prefix) = 0;
  // A finished file that was written by its name: made owner-only (0600)
  // and durable; never through a link.
  [[nodiscard]] virtual FileStatus seal(const std::string& path) = 0;
  // Opens a file the user names for reading only, wherever it lies and
  // whoever owns it, following links (the program the wrap tool wraps).
  [[nodiscard]] virtual FileResult<int> open_input(const std::string& path) = 0;
  // The bytes read (fewer at the end of the file).
  [[nodiscard]] virtual FileResult<std::size_t> read_at(int handle, void* buffer,
                                                        std::size_t count,
                                                        std::uint64_t offset) = 0;
  // Whether read_at may be called from several threads at once, on one
  // handle too, while no file is opened or closed: only then does a pass
  // read with several.
  virtual bool reads_from_many_threads() const { return false; }
  // The bytes stored: all of them, or fewer with the failure (a full disk
  // stores what it has room for).
  [[nodiscard]] virtual FileResult<std::size_t> write_at(int handle, const void* buffer,
                                                         std::size_t count,
                                                         std::uint64_t offset) = 0;
  // The file's length in bytes.
  [[nodiscard]] virtual FileResult<std::uint64_t> length(int handle) = 0;
  // Cuts the file to `length` bytes, or extends it with NUL bytes.
  [[nodiscard]] virtual FileStatus truncate(int handle, std::uint64_t length) = 0;
  // Makes what was written durable.
  [[nodiscard]] virtual FileStatus sync(int handle) = 0;
  // Gives the handle back (and its lock). A failure can be the first news
  // of a write that did not reach the disk; most callers have nothing left
  // to do about it.
  virtual FileStatus close(int handle) = 0;
  // Whether the name is taken in its folder, by a file, a folder or a link.
  // A name that cannot be looked at counts as taken: the open that follows
  // then says why it cannot be had.
  virtual bool exists(const std::string& path) = 0;
  // Takes the name out of its folder (a link itself, never what it points
  // to); a failure for a missing name too.
  virtual FileStatus remove(const std::string& path) = 0;
  // Makes the entries of a folder durable; a failure only when the disk
  // refused the transfer (a file system that cannot sync a folder at all,
  // or a folder that cannot be read, keeps its entries as it keeps them).
  [[nodiscard]] virtual FileStatus sync_folder(const std::string& folder) = 0;
  // Makes a new folder, owner-only (0700) whatever the umask; a failure
  // when the name is taken or the folder cannot be made. Its entry becomes
  // durable only with sync_folder of the folder it lies in.
  [[nodiscard]] virtual FileStatus make_folder(const std::string& path) = 0;
  // Removes a folder and whatever it still holds (a link in it itself,
  // never what it points to).
  virtual FileStatus remove_folder(const std::string& path) = 0;
  // Gives a file or folder a new name in the same file system, replacing a
  // file or a link of that name (never what a link points to). Durable with
  // sync_folder.
  [[nodiscard]] virtual FileStatus rename(const std::string& from, const std::string& to) = 0;
};

// The operating system's files.
FileSystem& posix_file_system();

// The folder a path names its file in: "C" for "C/PART11.CLM", "." for a
// bare name, "/" for a file in the root.
std::string folder_of(const std::string& path);
// `name` in `folder` ("C" and "PART11.CLM" give "C/PART11.CLM"; an empty
// folder gives the bare name).
std::string in_folder(const std::string& folder, std::string_view name);

}  // namespace claimpad
