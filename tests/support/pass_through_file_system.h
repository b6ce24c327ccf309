// The real files, passed through call by call: a test's own file system
// derives from it and overrides only the calls it watches.
#pragma once

#include <string>

#include "store/file_system.h"

namespace claimpad::testing {

// Forwards each call unchanged to the real file system and hands back its result, errors and short
// counts included. It keeps no record of paths or handles, so a derived class that needs such a
// record must build it in its own overrides. As real_ is private, an override reaches the real
// files by calling this class's version of the method.
class PassThroughFileSystem : public FileSystem {
 public:
  FileResult<int> open_exclusive(const std::string& path) override {
    return real_.open_exclusive(path);
  }
  FileResult<int> open_shared(const std::string& path) override { return real_.open_shared(path); }
  FileResult<int> create_new(const std::string& path) override { return real_.create_new(path); }
  FileResult<MadeFile> create_temporary(const std::string& folder, const std::string& prefix,
                                        unsigned mode) override {
    return real_.create_temporary(folder, prefix, mode);
  }
  FileResult<std::string> create_temporary_folder(const std::string& folder,
                                                  const std::string& prefix) override {
    return real_.create_temporary_folder(folder, prefix);
  }
  FileStatus seal(const std::string& path) override { return real_.seal(path); }
  FileResult<int> open_input(const std::string& path) override { return real_.open_input(path); }
  FileResult<std::size_t> read_at(int handle, void* buffer, std::size_t count,
                                  std::uint64_t offset) override {
    return real_.read_at(handle, buffer, count, offset);
  }
  // Only the handle arrives here, as in read_at, truncate and sync. An override that wants to know
  // the file must remember which path was given to the open call that returned the handle.
  FileResult<std::size_t> write_at(int handle, const void* buffer, std::size_t count,
                                   std::uint64_t offset) override {
    return real_.write_at(handle, buffer, count, offset);
  }
  FileResult<std::uint64_t> length(int handle) override { return real_.length(handle); }
  FileStatus truncate(int handle, std::uint64_t length) override {
    return real_.truncate(handle, length);
  }
  FileStatus sync(int handle) override { return real_.sync(handle); }
  FileStatus close(int handle) override { return real_.close(handle); }
  bool exists(const std::string& path) override { return real_.exists(path); }
  FileStatus remove(const std::string& path) override { return real_.remove(path); }
  // Takes a path where sync takes a handle, so a class that watches both has to match them up
  // itself.
  FileStatus sync_folder(const std::string& folder) override { return real_.sync_folder(folder); }
  FileStatus make_folder(const std::string& path) override { return real_.make_folder(path); }
  FileStatus remove_folder(const std::string& path) override { return real_.remove_folder(path); }
  FileStatus rename(const std::string& from, const std::string& to) override {
    return real_.rename(from, to);
  }

 private:
  // Bound when the object is made and not owned: the file system referred to must outlive it.
  FileSystem& real_ = posix_file_system();
};

}  // namespace claimpad::testing
