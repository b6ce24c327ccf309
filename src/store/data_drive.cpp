#include "store/data_drive.h"

#include <pwd.h>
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

// Medical data is private: a default drive folder, and every folder above it
// that is missing, is made owner-only, and its entry made durable like the
// files it will hold. A failure here is left for the open that follows to
// report.
void make_default_folder(FileSystem& files, const std::string& folder) {
  if (files.exists(folder)) return;
  const std::string parent = folder_of(folder);
  if (parent != folder && parent != "." && parent != "/") make_default_folder(files, parent);
  if (!files.make_folder(folder).ok()) return;
  static_cast<void>(files.sync_folder(parent));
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
  if (data_home != nullptr && *data_home == '/') return in_folder(data_home, "claimpad");
  const std::string home = home_folder();
  if (home.empty()) return "claimpad";
  return in_folder(home, ".local/share/claimpad");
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
  return in_folder(default_home_, default_folders[drive]);
}

std::string DataDrives::resolve(FileSystem& files, std::string_view name) const {
  const std::optional<int> drive = drive_of_name(name);
  if (drive && !named_folders_[static_cast<std::size_t>(*drive)]) {
    make_default_folder(files, folder_of(*drive));
  }
  return path_of(name);
}

std::string DataDrives::path_of(std::string_view name) const {
  const std::optional<int> drive = drive_of_name(name);
  if (!drive) return std::string(name);
  return in_folder(folder_of(*drive), name.substr(2));
}

unsigned char read_drive_file(FileSystem& files) {
  constexpr ErrorSite site = ErrorSite::read_drive_file;
  const int handle = value_or_raise(files.open_exclusive(drive_file_name), 21, site);
  unsigned char key = 0;
  const FileResult<std::size_t> got = files.read_at(handle, &key, 1, 0);
  files.close(handle);
  return value_or_raise(got, 21, site) == 0 ? 0 : key;
}

unsigned char peek_drive_file(FileSystem& files) {
  constexpr ErrorSite site = ErrorSite::read_drive_file;
  if (!files.exists(drive_file_name)) return 0;
  const int handle = value_or_raise(files.open_shared(drive_file_name), 21, site);
  unsigned char key = 0;
  const FileResult<std::size_t> got = files.read_at(handle, &key, 1, 0);
  files.close(handle);
  return value_or_raise(got, 21, site) == 0 ? 0 : key;
}

void write_drive_file(FileSystem& files, unsigned char key) {
  constexpr ErrorSite site = ErrorSite::write_drive_file;
  const int handle = value_or_raise(files.open_exclusive(drive_file_name), 21, site);
  const FileResult<std::size_t> put = files.write_at(handle, &key, 1, 0);
  const FileStatus synced = put.ok() ? files.sync(handle) : put.status;
  files.close(handle);
  if (!put.ok()) raise_write_error(site, put.status);
  raise_on_failure(synced, 21, site);
}

}  // namespace claimpad
