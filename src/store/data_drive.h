// The data drives A:, B: and C: on Linux, and the data-drive file DRIVE.DAT.
//
// A drive is a folder. CLAIMPAD_DRIVE_A, CLAIMPAD_DRIVE_B and CLAIMPAD_DRIVE_C
// name them; an unset variable means the folder A, B or C in the current
// folder, created owner-only (0700) on first use. A folder named by a
// variable is never created: when it is missing, its files cannot be opened.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace claimpad {

class FileSystem;

class DataDrives {
 public:
  // One entry per drive A, B, C: the folder named for it, or nothing for the
  // default folder in the current folder.
  explicit DataDrives(std::array<std::optional<std::string>, 3> named_folders = {});
  static DataDrives from_environment();

  // The path of a file name as the program gives it: "A:PART11.CLM" lies in
  // drive A's folder (created first when it is a default folder), a name
  // without a drive prefix in the current folder.
  std::string resolve(std::string_view name) const;
  // The same path, for a reader or a check: no folder is ever made.
  std::string path_of(std::string_view name) const;
  // Drive 0, 1 or 2's folder, as path_of names it ("C" or the named one).
  std::string folder_of_drive(int drive) const;

 private:
  std::array<std::optional<std::string>, 3> named_folders_;
};

// DRIVE.DAT in the current folder: byte 0 is the drive key. Each access opens
// the file with exclusive use (creating it empty, 0600) and closes it again.
// Reading an empty file gives 0. Failures are RunTimeError 21 (refused open,
// read or write; a DRIVE.DAT that is a link or another user's is refused) and
// 12 (a write that stored nothing).
inline constexpr const char* drive_file_name = "DRIVE.DAT";
unsigned char read_drive_file(FileSystem& files);
void write_drive_file(FileSystem& files, unsigned char key);
// The same key read without making or changing anything, shared with
// readers: 0 when DRIVE.DAT is missing or empty.
unsigned char peek_drive_file(FileSystem& files);

}  // namespace claimpad
