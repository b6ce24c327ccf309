// The export's files with a recorder (support/recording_file_system.h):
// every call passed on to the real ones, and what it changed on the disk
// logged, each write at the offset its file had reached. The syncs come
// through the recorder's watcher, as they reach the kernel.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_export_files.h"
#include "support/recording_file_system.h"

namespace claimpad::testing {

// Forwards the export's file calls to the real implementation and notes on the recorder the
// changes below its folder. Creating a temporary file stores its relative path and a running
// offset under the handle; writes look that entry up and advance it, and closing drops it. Results
// come back to the caller as the real call gave them. The two sync calls add no note of their own,
// since the watcher reports those syncs to the same recorder.
class RecordingExportFiles final : public report::ExportFiles {
 public:
  explicit RecordingExportFiles(DiskRecorder& recorder) : recorder_(recorder) {}

  int create_temporary(const std::string& folder, const std::string& prefix,
                       std::string& path) override {
    const int handle = real_.create_temporary(folder, prefix, path);
    if (handle < 0) return handle;
    // The real call fills in the path, so it can be placed only now. A file outside the folder
    // gets no entry, and its writes then pass unlogged.
    if (const auto below = recorder_.below_root(path)) {
      recorder_.note({.kind = DiskOperation::make_file, .path = *below});
      files_[handle] = {*below, 0};
    }
    return handle;
  }
  bool write(int handle, std::string_view bytes) override {
    const bool written = real_.write(handle, bytes);
    const auto file = files_.find(handle);
    if (written && file != files_.end()) {
      recorder_.note({.kind = DiskOperation::write,
                      .path = file->second.path,
                      .offset = file->second.offset,
                      .bytes = std::string(bytes)});
      // Writes of 100 and then 50 bytes are noted at offsets 0 and 100, leaving 150 for the next.
      file->second.offset += bytes.size();
    }
    return written;
  }
  bool sync(int handle) override { return real_.sync(handle); }
  bool close(int handle) override {
    // Dropped before the real close, because the system may hand the same number to the next file
    // opened, whose writes would then be logged under the old path.
    files_.erase(handle);
    return real_.close(handle);
  }
  bool rename(const std::string& from, const std::string& to) override {
    const auto below_from = recorder_.below_root(from);
    const auto below_to = recorder_.below_root(to);
    const bool renamed = real_.rename(from, to);
    if (renamed && below_from && below_to) {
      recorder_.note({.kind = DiskOperation::rename, .path = *below_from, .to = *below_to});
    }
    return renamed;
  }
  bool sync_folder(const std::string& folder) override { return real_.sync_folder(folder); }
  void remove(const std::string& path) override {
    const auto below = recorder_.below_root(path);
    std::error_code error;
    // The real remove returns nothing, so its success is read from the name being there before and
    // gone after. symlink_status looks at a link itself, so a dangling link still counts as there.
    const bool was_there = std::filesystem::symlink_status(path, error).type() !=
                           std::filesystem::file_type::not_found;
    real_.remove(path);
    const bool gone = std::filesystem::symlink_status(path, error).type() ==
                      std::filesystem::file_type::not_found;
    if (below && was_there && gone) recorder_.note({.kind = DiskOperation::remove, .path = *below});
  }
  bool create_private_folder(const std::string& folder, const std::string& prefix,
                             std::string& path) override {
    const bool made = real_.create_private_folder(folder, prefix, path);
    if (made) {
      if (const auto below = recorder_.below_root(path)) {
        recorder_.note({.kind = DiskOperation::make_folder, .path = *below});
      }
    }
    return made;
  }
  // A file a library wrote by its own name: its writes were never seen, so
  // it is logged as made and written whole just before the seal syncs it.
  bool seal(const std::string& path) override {
    if (const auto below = recorder_.below_root(path)) {
      std::ifstream in(path, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      recorder_.note({.kind = DiskOperation::make_file, .path = *below});
      recorder_.note({.kind = DiskOperation::write, .path = *below, .offset = 0, .bytes = bytes});
    }
    // The notes must precede this call: the watcher logs the sync while it runs, and a write
    // logged after that sync would count as unsynced.
    return real_.seal(path);
  }
  void remove_folder(const std::string& path) override {
    const auto below = recorder_.below_root(path);
    // Listed before the removal, as nothing is left to list afterwards.
    std::vector<std::string> held;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
      held.push_back(entry.path().string());
    }
    real_.remove_folder(path);
    if (!below || std::filesystem::exists(path, error)) return;
    // Contents are noted ahead of the folder, so the log does not take away a folder that still
    // holds these names.
    for (const std::string& file : held) {
      if (const auto file_below = recorder_.below_root(file)) {
        recorder_.note({.kind = DiskOperation::remove, .path = *file_below});
      }
    }
    recorder_.note({.kind = DiskOperation::remove, .path = *below});
  }
  FileFailure last_failure() const override { return real_.last_failure(); }

 private:
  struct OpenFile {
    std::string path;
    std::uint64_t offset;
  };
  DiskRecorder& recorder_;
  report::ExportFiles& real_ = report::posix_export_files();
  // Holds the files made by create_temporary below the folder, from their making to their close.
  std::map<int, OpenFile> files_;
};

}  // namespace claimpad::testing
