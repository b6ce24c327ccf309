// A file system that passes every call on to the real one and keeps a log of
// what each call did to the disk below one folder: files and folders made,
// bytes written, lengths cut, names removed or renamed, and each fsync that
// really reached the kernel (seen through support/fsync_log.h, so a sync the
// seam was asked for but never made is missing from the log). The power
// loss states of support/power_loss_states.h are built from that log.
//
// Paths in the log are relative to the folder watched ("" is the folder
// itself, "C/PART11.CLM" a file in its folder C); what happens elsewhere is
// left out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/file_system.h"
#include "support/fsync_log.h"

namespace claimpad::testing {

struct DiskOperation {
  enum Kind { make_file, make_folder, write, truncate, sync_file, sync_folder, remove, rename };
  Kind kind;
  std::string path{};        // the file or folder; for a rename, its old name
  std::string to{};          // for a rename, its new name
  std::uint64_t offset = 0;  // of a write; the length a truncate leaves
  std::string bytes{};       // of a write

  bool operator==(const DiskOperation&) const = default;
};
using DiskLog = std::vector<DiskOperation>;

// One line per operation, for a failure's message.
std::string describe(const DiskOperation& operation);

// Keeps the log of the calls below `root`. The calls of the store go through
// the FileSystem below; the real fsyncs and folders made come through the
// watcher, in the order they happen. Only one records at a time.
class DiskRecorder : public DiskCallWatcher {
 public:
  explicit DiskRecorder(const std::filesystem::path& root);
  ~DiskRecorder() override;
  DiskRecorder(const DiskRecorder&) = delete;
  DiskRecorder& operator=(const DiskRecorder&) = delete;

  const DiskLog& log() const { return log_; }

  // The path below the root that a path names, or nothing outside it.
  std::optional<std::string> below_root(const std::string& path) const;

  void note(DiskOperation operation);
  void synced(const std::string& path) override;
  void made_folder(const std::string& path) override;

 private:
  std::string root_;
  DiskLog log_;
};

// The seam with a recorder: passes every call to `real` and tells the
// recorder what changed on the disk.
class RecordingFileSystem final : public FileSystem {
 public:
  RecordingFileSystem(DiskRecorder& recorder, FileSystem& real = posix_file_system())
      : recorder_(recorder), real_(real) {}

  FileResult<int> open_exclusive(const std::string& path) override;
  FileResult<int> open_shared(const std::string& path) override;
  FileResult<int> create_new(const std::string& path) override;
  FileResult<MadeFile> create_temporary(const std::string& folder, const std::string& prefix,
                                        unsigned mode) override;
  FileResult<std::string> create_temporary_folder(const std::string& folder,
                                                  const std::string& prefix) override;
  FileStatus seal(const std::string& path) override;
  FileResult<int> open_input(const std::string& path) override;
  FileResult<std::size_t> read_at(int handle, void* buffer, std::size_t count,
                                  std::uint64_t offset) override;
  FileResult<std::size_t> write_at(int handle, const void* buffer, std::size_t count,
                                   std::uint64_t offset) override;
  FileResult<std::uint64_t> length(int handle) override;
  FileStatus truncate(int handle, std::uint64_t length) override;
  FileStatus sync(int handle) override;
  FileStatus close(int handle) override;
  bool exists(const std::string& path) override;
  FileStatus remove(const std::string& path) override;
  FileStatus sync_folder(const std::string& folder) override;
  FileStatus make_folder(const std::string& path) override;
  FileStatus remove_folder(const std::string& path) override;
  FileStatus rename(const std::string& from, const std::string& to) override;

 private:
  // Opens through `open` and notes a file made when the name was free.
  template <typename Open>
  FileResult<int> open_noting(const std::string& path, Open open);

  DiskRecorder& recorder_;
  FileSystem& real_;
  std::map<int, std::string> paths_;  // of the open files below the root, by handle
};

}  // namespace claimpad::testing
