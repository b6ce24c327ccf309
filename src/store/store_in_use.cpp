/*
 * Knows a lock held by another copy by two things together, the failed call and its error number,
 * and words that refusal as one finished line.
 */
#include "store/store_in_use.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "store/file_system.h"

namespace claimpad {

bool held_by_another_copy(const SystemCause& cause) {
  return cause.call == "flock" && (cause.error == EWOULDBLOCK || cause.error == EAGAIN);
}

std::string store_in_use_line(std::string_view program, std::string_view drive_prefix,
                              const SystemCause& cause) {
  // An overload that does not throw: on failure the path comes back empty and the line is still
  // made.
  std::error_code ignored;
  const std::filesystem::path folder =
      std::filesystem::absolute(folder_of(cause.path), ignored).lexically_normal();
  std::string line(program);
  line += ": drive ";
  line += drive_prefix.empty() ? std::string_view("?") : drive_prefix.substr(0, 1);
  line += " (" + folder.string() + ") is in use: another copy of CLAIMPAD holds it\n";
  return line;
}

}  // namespace claimpad
