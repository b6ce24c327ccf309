#include "report/report_export_files.h"

namespace claimpad::report {

bool SeamExportFiles::noted(const FileStatus& status) {
  if (!status.ok()) failure_ = {status.call(), status.error()};
  return status.ok();
}

int SeamExportFiles::create_temporary(const std::string& folder, const std::string& prefix,
                                      std::string& path) {
  // Medical data is private, whatever the umask says.
  const FileResult<MadeFile> made = files_.create_temporary(folder, prefix, 0600);
  if (!noted(made.status)) return -1;
  path = made.value.path;
  written_[made.value.handle] = 0;
  return made.value.handle;
}

bool SeamExportFiles::create_private_folder(const std::string& folder, const std::string& prefix,
                                            std::string& path) {
  const FileResult<std::string> made = files_.create_temporary_folder(folder, prefix);
  if (!noted(made.status)) return false;
  path = made.value;
  return true;
}

bool SeamExportFiles::write(int handle, std::string_view bytes) {
  std::uint64_t& end = written_[handle];
  const FileResult<std::size_t> written = files_.write_at(handle, bytes.data(), bytes.size(), end);
  end += written.value;
  return noted(written.status);
}

bool SeamExportFiles::sync(int handle) { return noted(files_.sync(handle)); }

// A close can be the first to report a write that did not reach the disk.
bool SeamExportFiles::close(int handle) {
  written_.erase(handle);
  return noted(files_.close(handle));
}

bool SeamExportFiles::rename(const std::string& from, const std::string& to) {
  return noted(files_.rename(from, to));
}

bool SeamExportFiles::sync_folder(const std::string& folder) {
  return noted(files_.sync_folder(folder));
}

bool SeamExportFiles::seal(const std::string& path) { return noted(files_.seal(path)); }

void SeamExportFiles::remove(const std::string& path) { files_.remove(path); }

void SeamExportFiles::remove_folder(const std::string& path) { files_.remove_folder(path); }

ExportFiles& posix_export_files() {
  static SeamExportFiles files(posix_file_system());
  return files;
}

}  // namespace claimpad::report
