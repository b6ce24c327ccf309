// A data drive for the fuzz targets of the store: drive A: is a folder of
// its own, made once per process and removed at its end, whose files each
// input replaces. The store reaches it through its real file system, so a
// target goes the same way as the program.
#pragma once

#include <string>
#include <string_view>

#include "fuzz_target.h"
#include "store/data_drive.h"

namespace claimpad::fuzz {

class ScratchDrive {
 public:
  // The drive prefix under which the store finds this folder.
  static constexpr std::string_view prefix = "A:";

  ScratchDrive();  // aborts when no folder can be made
  ~ScratchDrive();
  ScratchDrive(const ScratchDrive&) = delete;
  ScratchDrive& operator=(const ScratchDrive&) = delete;

  const DataDrives& drives() const { return drives_; }
  const std::string& folder() const { return folder_; }

  // Removes every file of the folder.
  void clear();
  // Makes the file `name` in the folder hold exactly `bytes` (0600).
  void write_file(const std::string& name, std::string_view bytes);
  // Clears the folder and writes the six part files, each one a piece of
  // the input (FuzzInput::take_piece), in part order.
  void write_part_files(FuzzInput& input);

 private:
  std::string folder_;
  DataDrives drives_;
};

}  // namespace claimpad::fuzz
