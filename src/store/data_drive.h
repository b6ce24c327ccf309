// The data drives A:, B: and C: on Linux, and the data-drive file DRIVE.DAT.
//
// A drive is a folder. CLAIMPAD_DRIVE_A, CLAIMPAD_DRIVE_B and CLAIMPAD_DRIVE_C
// name them; an unset variable means the folder A, B or C in the user's data
// home ($XDG_DATA_HOME/claimpad, or ~/.local/share/claimpad), so the same
// bills are found from whatever folder the program starts in. A default
// folder is created owner-only (0700), with the folders above it, on first
// use. A folder named by a variable is never created: when it is missing,
// its files cannot be opened.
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
  // default folder A, B or C inside `default_home` (the current folder when
  // that is empty).
  explicit DataDrives(std::array<std::optional<std::string>, 3> named_folders = {},
                      std::string default_home = {});
  // The variables of the environment, with the default folders in the data
  // home.
  static DataDrives from_environment();

  // The folder of drive 0, 1 or 2 (A, B, C), as resolve() and path_of()
  // use it.
  std::string folder_of(int drive) const;

  // The path of a file name as the program gives it: "A:PART11.CLM" lies in
  // drive A's folder (created first when it is a default folder), a name
  // without a drive prefix in the current folder.
  std::string resolve(FileSystem& files, std::string_view name) const;
  // The same path, for a reader or a check: no folder is ever made.
  std::string path_of(std::string_view name) const;

 private:
  std::array<std::optional<std::string>, 3> named_folders_;
  std::string default_home_;
};

// The folder that holds the default drive folders: $XDG_DATA_HOME/claimpad
// when that names an absolute folder, otherwise ~/.local/share/claimpad.
std::string data_home_from_environment();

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
