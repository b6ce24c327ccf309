#include "store/data_drive.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "core/failure.h"
#include "store/drive_key.h"
#include "store/file_system.h"

namespace claimpad {

namespace {

constexpr const char* drive_variables[3] = {"CLAIMPAD_DRIVE_A", "CLAIMPAD_DRIVE_B",
                                            "CLAIMPAD_DRIVE_C"};
constexpr const char* default_folders[3] = {"A", "B", "C"};

std::string join(const std::string& folder, std::string_view file) {
  if (folder.empty()) return std::string(file);
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += file;
  return path;
}

std::string parent_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Medical data is private: a default drive folder, and every folder above it
// that is missing, is made owner-only, and its entry made durable like the
// files it will hold. A failure here is left for the open that follows to
// report.
void make_default_folder(const std::string& folder) {
  struct stat status;
  if (::stat(folder.c_str(), &status) == 0) return;
  const std::string parent = parent_of(folder);
  if (parent != folder && parent != "." && parent != "/") make_default_folder(parent);
  if (::mkdir(folder.c_str(), 0700) != 0) return;
  ::chmod(folder.c_str(), 0700);  // whatever the umask left
  sync_folder(parent);
}

// The user's home: $HOME, or the password database's entry.
std::string home_folder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/') return home;
  const struct passwd* entry = ::getpwuid(::getuid());
  if (entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
  return {};
}

}  // namespace

std::string data_home_from_environment() {
  // Only an absolute folder counts; a relative one is ignored, as the
  // desktop's own programs ignore it.
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && *data_home == '/') return join(data_home, "claimpad");
  const std::string home = home_folder();
  if (home.empty()) return "claimpad";
  return join(home, ".local/share/claimpad");
}

DataDrives::DataDrives(std::array<std::optional<std::string>, 3> named_folders,
                       std::string default_home)
    : named_folders_(std::move(named_folders)), default_home_(std::move(default_home)) {}

DataDrives DataDrives::from_environment() {
  std::array<std::optional<std::string>, 3> named;
  for (int i = 0; i < 3; ++i) {
    const char* value = std::getenv(drive_variables[i]);
    // An empty value names no folder at all; it counts as unset.
    if (value != nullptr && *value != '\0') named[i] = value;
  }
  return DataDrives(std::move(named), data_home_from_environment());
}

std::string DataDrives::folder_of(int drive) const {
  const auto& named = named_folders_[static_cast<std::size_t>(drive)];
  if (named) return *named;
  return join(default_home_, default_folders[drive]);
}

std::string DataDrives::resolve(std::string_view name) const {
  const std::optional<int> drive = drive_of_name(name);
  if (drive && !named_folders_[static_cast<std::size_t>(*drive)]) {
    make_default_folder(folder_of(*drive));
  }
  return path_of(name);
}

std::string DataDrives::path_of(std::string_view name) const {
  const std::optional<int> drive = drive_of_name(name);
  if (!drive) return std::string(name);
  return join(folder_of(*drive), name.substr(2));
}

namespace {

[[noreturn]] void drive_file_failure(int number, ErrorSite site, const FileSystem& files) {
  const FileFailure failure = files.last_failure();
  raise_system_error(number, site, failure.call, drive_file_name, failure.error);
}

}  // namespace

unsigned char read_drive_file(FileSystem& files) {
  constexpr ErrorSite site = ErrorSite::read_drive_file;
  const int handle = files.open_exclusive(drive_file_name);
  if (handle < 0) drive_file_failure(21, site, files);
  unsigned char key = 0;
  const long long got = files.read_at(handle, &key, 1, 0);
  if (got < 0) {
    const FileFailure failure = files.last_failure();
    files.close(handle);
    raise_system_error(21, site, failure.call, drive_file_name, failure.error);
  }
  files.close(handle);
  return got == 0 ? 0 : key;
}

unsigned char peek_drive_file(FileSystem& files) {
  if (!files.exists(drive_file_name)) return 0;
  const int handle = files.open_shared(drive_file_name);
  if (handle < 0) drive_file_failure(21, ErrorSite::read_drive_file, files);
  unsigned char key = 0;
  const long long got = files.read_at(handle, &key, 1, 0);
  const FileFailure failure = files.last_failure();
  files.close(handle);
  if (got < 0) {
    raise_system_error(21, ErrorSite::read_drive_file, failure.call, drive_file_name,
                       failure.error);
  }
  return got == 0 ? 0 : key;
}

void write_drive_file(FileSystem& files, unsigned char key) {
  constexpr ErrorSite site = ErrorSite::write_drive_file;
  const int handle = files.open_exclusive(drive_file_name);
  if (handle < 0) drive_file_failure(21, site, files);
  const long long put = files.write_at(handle, &key, 1, 0);
  const bool synced = put == 1 && files.sync(handle);
  // What the system said before the close, which may say something else.
  const FileFailure failure = files.last_failure();
  files.close(handle);
  if (put == 1 && synced) return;
  raise_system_error(put == 0 ? 12 : 21, site, failure.call, drive_file_name, failure.error);
}

}  // namespace claimpad
