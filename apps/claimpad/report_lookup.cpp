/*
 * Derives the search folders from the running executable's path; without that path only the
 * current folder remains.
 */
#include "claimpad/report_lookup.h"

#include <unistd.h>

#include <climits>

namespace claimpad {

std::string own_program_path() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  // readlink cuts a long path silently, so a completely filled buffer counts as failure.
  if (length <= 0 || length == static_cast<ssize_t>(sizeof path)) return {};
  return std::string(path, static_cast<std::size_t>(length));
}

std::vector<std::string> report_program_folders() {
  std::vector<std::string> folders = {"."};
  const std::string program = own_program_path();
  const std::size_t slash = program.rfind('/');
  if (slash == std::string::npos) return folders;
  // For "/claimpad" the slash is at 0, and substr alone would give an empty folder.
  const std::string own_folder = slash == 0 ? "/" : program.substr(0, slash);
  folders.push_back(own_folder);
  folders.push_back(own_folder + "/../libexec/claimpad");
  return folders;
}

}  // namespace claimpad
