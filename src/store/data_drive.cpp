#include "store/data_drive.h"

#include <sys/stat.h>

#include <cstdlib>

#include "console/run_time_error.h"
#include "store/file_system.h"

namespace claimpad {

namespace {

constexpr const char* drive_variables[3] = {"CLAIMPAD_DRIVE_A", "CLAIMPAD_DRIVE_B",
                                            "CLAIMPAD_DRIVE_C"};
constexpr const char* default_folders[3] = {"A", "B", "C"};

// The drive index of a name's "A:", "B:" or "C:" prefix (either case), or -1.
int drive_index(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return -1;
  switch (name[0]) {
    case 'A': case 'a': return 0;
    case 'B': case 'b': return 1;
    case 'C': case 'c': return 2;
    default: return -1;
  }
}

// Medical data is private: a default drive folder is made owner-only, and
// its entry in the current folder durable like the files it will hold. A
// failure here is left for the open that follows to report.
void make_default_folder(const char* folder) {
  if (::mkdir(folder, 0700) != 0) return;
  ::chmod(folder, 0700);  // whatever the umask left
  sync_folder(".");
}

std::string join(const std::string& folder, std::string_view file) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += file;
  return path;
}

}  // namespace

DataDrives::DataDrives(std::array<std::optional<std::string>, 3> named_folders)
    : named_folders_(std::move(named_folders)) {}

DataDrives DataDrives::from_environment() {
  std::array<std::optional<std::string>, 3> named;
  for (int i = 0; i < 3; ++i) {
    const char* value = std::getenv(drive_variables[i]);
    // An empty value names no folder at all; it counts as unset.
    if (value != nullptr && *value != '\0') named[i] = value;
  }
  return DataDrives(std::move(named));
}

std::string DataDrives::resolve(std::string_view name) const {
  const int drive = drive_index(name);
  if (drive < 0) return std::string(name);
  std::string_view file = name.substr(2);
  if (named_folders_[drive]) return join(*named_folders_[drive], file);
  make_default_folder(default_folders[drive]);
  return join(default_folders[drive], file);
}

unsigned char read_drive_file(FileSystem& files) {
  const int handle = files.open_exclusive(drive_file_name);
  if (handle < 0) raise_error(21, ErrorSite::read_drive_file);
  unsigned char key = 0;
  const long long got = files.read_at(handle, &key, 1, 0);
  files.close(handle);
  if (got < 0) raise_error(21, ErrorSite::read_drive_file);
  return got == 0 ? 0 : key;
}

void write_drive_file(FileSystem& files, unsigned char key) {
  const int handle = files.open_exclusive(drive_file_name);
  if (handle < 0) raise_error(21, ErrorSite::write_drive_file);
  const long long put = files.write_at(handle, &key, 1, 0);
  const bool synced = put == 1 && files.sync(handle);
  files.close(handle);
  if (put < 0) raise_error(21, ErrorSite::write_drive_file);
  if (put == 0) raise_error(12, ErrorSite::write_drive_file);
  if (!synced) raise_error(21, ErrorSite::write_drive_file);
}

}  // namespace claimpad
