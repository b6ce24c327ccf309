/*
 * Settles the drive for a command without the terminal and writes the refusal itself, so a caller
 * that gets nothing back only has to stop.
 */
#include "claimpad/command_drive.h"

#include <string>

#include "store/data_drive.h"
#include "store/drive_key.h"

namespace claimpad {

std::optional<int> command_drive(const char* argument, FileSystem& files, std::string_view usage,
                                 std::FILE* err) {
  // A given argument decides alone: when it is bad, DRIVE.DAT is not tried instead.
  if (argument != nullptr) {
    const std::optional<int> drive = drive_of_argument(argument);
    if (!drive) std::fprintf(err, "claimpad: %s is no drive: give A, B or C\n", argument);
    return drive;
  }
  const std::optional<int> drive = drive_of_key(peek_drive_file(files));
  if (!drive) {
    // `usage` need not end in a NUL, which %s requires, hence the std::string copy.
    std::fprintf(err, "claimpad: %s names no data drive; give one: claimpad %s C\n",
                 drive_file_name, std::string(usage).c_str());
  }
  return drive;
}

}  // namespace claimpad
