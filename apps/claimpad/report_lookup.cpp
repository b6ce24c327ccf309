#include "claimpad/report_lookup.h"

#include <unistd.h>

#include <climits>

namespace claimpad {

std::vector<std::string> report_program_folders() {
  std::vector<std::string> folders = {"."};
  // The real path, whatever link or folder the program was started through.
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return folders;
  const std::string program(path, static_cast<std::size_t>(length));
  const std::size_t slash = program.rfind('/');
  if (slash == std::string::npos) return folders;
  const std::string own_folder = slash == 0 ? "/" : program.substr(0, slash);
  folders.push_back(own_folder);
  folders.push_back(own_folder + "/../libexec/claimpad");
  return folders;
}

}  // namespace claimpad
