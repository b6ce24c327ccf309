// The export: CLAIMS.CSV in the current folder, one row per payment line
// that holds anything (report_csv.h), in file order and line order, deleted
// and damaged files left out. It is written to a temporary file beside it,
// made durable and renamed over the old one, so a half-written export never
// stands; on a failure the screen says why and the old CLAIMS.CSV, if any,
// is untouched.

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/cp437.h"
#include "core/failure.h"
#include "store/file_system.h"
#include "report/report_csv.h"
#include "report/report_figures.h"
#include "report/report_steps.h"

namespace claimpad::report {

namespace {

constexpr const char* export_name = "CLAIMS.CSV";
constexpr const char* temporary_prefix = "CLAIMS.CSV.new-";
constexpr std::size_t flush_size = 64 * 1024;

struct ExportResult {
  std::optional<SystemCause> failure;  // nothing: written
  bool replaced = false;               // the new file stands, even after a failure
  long long rows = 0;
  int billing_files = 0;
};

// Stops the pass over the store when a write has failed.
struct WriteFailed {};

// The temporary file of one export: removed again unless it was renamed.
class TemporaryFile {
 public:
  explicit TemporaryFile(FileSystem& files) : files_(files) {}
  ~TemporaryFile() {
    if (handle_ >= 0) files_.close(handle_);
    if (!path_.empty()) files_.remove(path_);
  }
  FileStatus create() {
    FileResult<MadeFile> made = files_.create_temporary(".", temporary_prefix, 0600);
    handle_ = made.value.handle;
    path_ = made.value.path;
    return made.status;
  }
  FileStatus write(std::string& bytes) {
    const FileStatus status = files_.write_at(handle_, bytes.data(), bytes.size(), written_).status;
    written_ += bytes.size();
    bytes.clear();
    return status;
  }
  // Synced, closed and renamed to its final name; done once it stands there.
  FileStatus commit() {
    const FileStatus synced = files_.sync(handle_);
    const int handle = handle_;
    handle_ = -1;
    // A close can be the first to report a write that did not reach the disk.
    const FileStatus closed = files_.close(handle);
    if (!synced.ok()) return synced;
    if (!closed.ok()) return closed;
    if (FileStatus renamed = files_.rename(path_, export_name); !renamed.ok()) return renamed;
    path_.clear();
    return {};
  }

 private:
  FileSystem& files_;
  int handle_ = -1;
  std::string path_;
  std::uint64_t written_ = 0;
};

// What a failed call says on the screen: the temporary file by its name,
// the making of it and the folder's sync by the export's name.
SystemCause cause_of(const FileStatus& status, bool about_the_export) {
  SystemCause cause = status.cause();
  if (about_the_export) cause.path = export_name;
  return cause;
}

ExportResult write_export(Program& program) {
  ExportResult result;
  TemporaryFile file(program.file_system);
  if (const FileStatus made = file.create(); !made.ok()) {
    result.failure = cause_of(made, true);
    return result;
  }
  std::string out;
  out.reserve(flush_size * 2);
  out += csv_header;
  out += "\r\n";
  FileStatus status;
  try {
    scan_store(program, [&](const ScannedFile& scanned) {
      result.rows += append_billing_file_rows(out, scanned.number(), scanned.file(), scanned.figures());
      ++result.billing_files;
      if (out.size() >= flush_size && !(status = file.write(out)).ok()) throw WriteFailed{};
    });
    if (!(status = file.write(out)).ok() || !(status = file.commit()).ok()) throw WriteFailed{};
    result.replaced = true;
    // The new name in the folder must outlast a crash as the bytes do.
    if (!(status = program.file_system.sync_folder(".")).ok()) throw WriteFailed{};
  } catch (const WriteFailed&) {
    result.failure = cause_of(status, result.replaced);
  }
  return result;
}

// The current folder as the screen can show it: UTF-8 turned back into
// code page 437, a character it does not have as "?".
std::string shown_folder() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return ".";
  const std::string_view utf8(buffer);
  std::string shown;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    shown += static_cast<char>(cp437_from_unicode(c).value_or('?'));
    i += length;
  }
  return shown;
}

}  // namespace


Step run_export(Program& program, const Step&) {
  draw_frame(program, "EXPORT");
  print_at(program, 10, 5, "WRITING CLAIMS.CSV ...");
  program.screen.present();
  const ExportResult result = write_export(program);
  draw_frame(program, "EXPORT");
  if (result.failure) {
    print_at(program, 8, 5, "THE EXPORT FAILED:");
    print_wrapped(program, 10, describe_cause(*result.failure));
    print_at(program, 14, 5,
             result.replaced ? "CLAIMS.CSV IS WRITTEN, BUT MAY NOT OUTLAST A CRASH."
                             : "CLAIMS.CSV IS AS IT WAS.");
  } else {
    print_at(program, 8, 5,
             "WROTE " + std::to_string(result.rows) + " ROWS FOR " +
                 std::to_string(result.billing_files) + " BILLING FILES, AND THE HEADER, TO");
    print_wrapped(program, 10, shown_folder() + "/" + export_name);
  }
  show_note(program, "E WRITES IT AGAIN.");
  return wait_for_report_key(program);
}

}  // namespace claimpad::report
