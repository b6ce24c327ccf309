// The real files, passed through call by call: a test's own file system
// derives from it and overrides only the calls it watches.
#pragma once

#include <string>

#include "store/file_system.h"

namespace claimpad::testing {

class PassThroughFileSystem : public FileSystem {
 public:
  int open_exclusive(const std::string& path) override { return real_.open_exclusive(path); }
  int open_shared(const std::string& path) override { return real_.open_shared(path); }
  int create_new(const std::string& path) override { return real_.create_new(path); }
  long long read_at(int handle, void* buffer, std::size_t count, std::uint64_t offset) override {
    return real_.read_at(handle, buffer, count, offset);
  }
  long long write_at(int handle, const void* buffer, std::size_t count,
                     std::uint64_t offset) override {
    return real_.write_at(handle, buffer, count, offset);
  }
  long long length(int handle) override { return real_.length(handle); }
  bool truncate(int handle, std::uint64_t length) override {
    return real_.truncate(handle, length);
  }
  bool sync(int handle) override { return real_.sync(handle); }
  void close(int handle) override { real_.close(handle); }
  bool exists(const std::string& path) override { return real_.exists(path); }
  bool remove(const std::string& path) override { return real_.remove(path); }
  bool sync_folder(const std::string& folder) override { return real_.sync_folder(folder); }
  bool make_folder(const std::string& path) override { return real_.make_folder(path); }
  bool remove_folder(const std::string& path) override { return real_.remove_folder(path); }
  bool rename(const std::string& from, const std::string& to) override {
    return real_.rename(from, to);
  }
  FileFailure last_failure() const override { return real_.last_failure(); }

 private:
  FileSystem& real_ = posix_file_system();
};

}  // namespace claimpad::testing
