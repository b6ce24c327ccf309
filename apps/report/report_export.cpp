// The export of the chosen drive, in the current folder: CLAIMS-C.CSV (one
// row per payment line), BILLS-C.CSV (one row per billing file) and the
// workbook CLAIMS-C.XLSX (report_workbook.h), named by the drive, in file
// order, deleted and damaged files left out, from one pass over the store.
//
// Each file is written beside its final name first (the CSV files as
// temporary files, the workbook in a private temporary folder), and only
// once all three are whole and durable are they renamed into place, one
// after another, and the folder made durable. So whatever fails, each of
// the three is either the old file or the new one, and the screen says
// which, and why.

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/cp437.h"
#include "core/failure.h"
#include "report/report_csv.h"
#include "report/report_figures.h"
#include "report/report_steps.h"
#include "report/report_workbook.h"
#include "store/file_system.h"

namespace claimpad::report {

namespace {

constexpr std::size_t flush_size = 64 * 1024;
constexpr int file_column = 5;
constexpr int about_column = 21;

// The three files, in the order they are put in place.
enum ExportFile { claims_file, bills_file, workbook_file };
constexpr std::size_t export_file_count = 3;

// "CLAIMS-C.CSV", "BILLS-C.CSV", "CLAIMS-C.XLSX" for drive C:.
std::array<std::string, export_file_count> export_names(const std::string& drive_prefix) {
  const std::string drive(1, drive_prefix.empty() ? 'C' : drive_prefix[0]);
  return {"CLAIMS-" + drive + ".CSV", "BILLS-" + drive + ".CSV", "CLAIMS-" + drive + ".XLSX"};
}

struct ExportResult {
  std::optional<SystemCause> failure;  // nothing: written
  std::array<bool, export_file_count> replaced{};  // the new file stands, even after a failure
  long long payment_rows = 0;
  int billing_files = 0;
};

// Stops the export when a step has failed; the cause is noted first.
struct ExportFailed {};

// A CSV file of one export, written to a temporary file beside its name:
// removed again unless it was renamed.
class TemporaryFile {
 public:
  TemporaryFile(FileSystem& files, std::string name) : files_(files), name_(std::move(name)) {}
  ~TemporaryFile() {
    if (handle_ >= 0) files_.close(handle_);
    if (!path_.empty()) files_.remove(path_);
  }

  FileStatus create() {
    // Medical data is private, whatever the umask says.
    const FileResult<MadeFile> made = files_.create_temporary(".", name_ + ".new-", 0600);
    handle_ = made.value.handle;
    path_ = made.value.path;
    return made.status;
  }
  FileStatus write(std::string& bytes) {
    const FileResult<std::size_t> written =
        files_.write_at(handle_, bytes.data(), bytes.size(), written_);
    written_ += written.value;
    bytes.clear();
    return written.status;
  }
  // Synced and closed; done once it is whole on the disk.
  FileStatus finish() {
    const FileStatus synced = files_.sync(handle_);
    const int handle = handle_;
    handle_ = -1;
    // A close can be the first to report a write that did not reach the disk.
    const FileStatus closed = files_.close(handle);
    return synced.ok() ? closed : synced;
  }
  FileStatus put_in_place() {
    const FileStatus renamed = files_.rename(path_, name_);
    if (renamed.ok()) path_.clear();
    return renamed;
  }
  const std::string& path() const { return path_; }

 private:
  FileSystem& files_;
  std::string name_;
  int handle_ = -1;
  std::string path_;
  std::uint64_t written_ = 0;
};

// The private folder the workbook is made in, with whatever the library
// leaves there: removed however the export ends.
class PrivateFolder {
 public:
  PrivateFolder(FileSystem& files, std::string name) : files_(files), name_(std::move(name)) {}
  ~PrivateFolder() {
    if (!path_.empty()) files_.remove_folder(path_);
  }

  FileStatus create() {
    const FileResult<std::string> made = files_.create_temporary_folder(".", name_ + ".new-");
    path_ = made.value;
    return made.status;
  }
  // Removes the folder with what is left in it, now.
  void remove() {
    if (!path_.empty()) files_.remove_folder(path_);
    path_.clear();
  }
  // The workbook's path in the folder.
  std::string file() const { return path_ + "/" + name_; }
  const std::string& path() const { return path_; }

 private:
  FileSystem& files_;
  std::string name_;
  std::string path_;
};

class ExportRun {
 public:
  explicit ExportRun(Program& program)
      : program_(program),
        files_(program.file_system),
        names_(export_names(program.drive_prefix)),
        claims_(files_, names_[claims_file]),
        bills_(files_, names_[bills_file]),
        folder_(files_, names_[workbook_file]) {}

  ExportResult run() {
    try {
      make_temporaries();
      write_files();
      put_in_place();
    } catch (const ExportFailed&) {
    }
    return result_;
  }

 private:
  // Ends the export on a call that failed, the cause told of `path` (or of
  // the file's own name, for a file not made yet).
  void check(const FileStatus& status, const std::string& path,
             const std::string& fallback_name = {}) {
    if (status.ok()) return;
    result_.failure =
        SystemCause{status.call(), path.empty() ? fallback_name : path, status.error()};
    throw ExportFailed{};
  }

  void make_temporaries() {
    check(claims_.create(), {}, names_[claims_file]);
    check(bills_.create(), {}, names_[bills_file]);
    check(folder_.create(), {}, names_[workbook_file]);
  }

  void write_files() {
    ExportWorkbook workbook(folder_.file(), folder_.path(), program_.drive_prefix, program_.today);
    CsvTable claims_table(payment_columns);
    CsvTable bills_table(bill_columns);
    std::string claims_out, bills_out;
    claims_out.reserve(flush_size * 2);
    bills_out.reserve(flush_size * 2);
    claims_table.append_header(claims_out);
    bills_table.append_header(bills_out);
    int damaged = 0;
    scan_store(
        program_,
        [&](const ScannedFile& scanned) {
          const ExportRow row{scanned.number(), scanned.file(), scanned.figures(), program_.today};
          result_.payment_rows += for_each_payment_row(row, [&](const ExportRow& payment, bool first) {
            claims_table.append_row(claims_out, payment, first);
          });
          bills_table.append_row(bills_out, row, true);
          workbook.add_billing_file(row);
          ++result_.billing_files;
          if (claims_out.size() >= flush_size) check(claims_.write(claims_out), claims_.path());
          if (bills_out.size() >= flush_size) check(bills_.write(bills_out), bills_.path());
        },
        [&damaged](int) { ++damaged; });
    check(claims_.write(claims_out), claims_.path());
    check(claims_.finish(), claims_.path());
    check(bills_.write(bills_out), bills_.path());
    check(bills_.finish(), bills_.path());
    const std::string refused = workbook.finish(damaged);
    if (!refused.empty()) {
      result_.failure = SystemCause{"write", folder_.file(), 0, refused};
      throw ExportFailed{};
    }
    check(files_.seal(folder_.file()), folder_.file());
  }

  // One after another; a failure leaves the ones before it new and the
  // others old. Then the workbook's private folder goes, and the folder is
  // synced once for all of it, so the new names outlast a crash and no
  // private copy of the bills comes back after one.
  void put_in_place() {
    check(claims_.put_in_place(), claims_.path());
    result_.replaced[claims_file] = true;
    check(bills_.put_in_place(), bills_.path());
    result_.replaced[bills_file] = true;
    check(files_.rename(folder_.file(), names_[workbook_file]), folder_.file());
    result_.replaced[workbook_file] = true;
    folder_.remove();
    check(files_.sync_folder("."), ".");
  }

  Program& program_;
  FileSystem& files_;
  std::array<std::string, export_file_count> names_;
  TemporaryFile claims_;
  TemporaryFile bills_;
  PrivateFolder folder_;
  ExportResult result_;

 public:
  const std::array<std::string, export_file_count>& names() const { return names_; }
};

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

void show_written(Program& program, const ExportResult& result,
                  const std::array<std::string, export_file_count>& names) {
  print_at(program, 6, file_column,
           "WROTE THE EXPORT OF " + std::to_string(result.billing_files) + " BILLING FILES:");
  const std::string abouts[export_file_count] = {
      std::to_string(result.payment_rows) + " ROWS, ONE PER PAYMENT LINE",
      std::to_string(result.billing_files) + " ROWS, ONE PER BILLING FILE",
      "SUMMARY, BILLS, PAYMENTS AND AGING SHEETS",
  };
  for (std::size_t i = 0; i < export_file_count; ++i) {
    print_at(program, 8 + static_cast<int>(i), file_column, names[i]);
    print_at(program, 8 + static_cast<int>(i), about_column, abouts[i]);
  }
  print_at(program, 12, file_column, "IN THE FOLDER");
  print_wrapped(program, 13, shown_folder());
}

void show_failed(Program& program, const ExportResult& result,
                 const std::array<std::string, export_file_count>& names) {
  print_at(program, 6, file_column, "THE EXPORT FAILED:");
  print_wrapped(program, 7, describe_cause(*result.failure));
  // The folder sync is the one step after the renames: what failed there
  // is only whether the new names outlast a crash.
  const bool all_replaced = result.replaced[export_file_count - 1];
  for (std::size_t i = 0; i < export_file_count; ++i) {
    const int row = 11 + static_cast<int>(i);
    print_at(program, row, file_column, names[i]);
    print_at(program, row, about_column,
             !result.replaced[i] ? "IS AS IT WAS."
             : all_replaced      ? "IS NEW, BUT MAY NOT OUTLAST A CRASH."
                                 : "IS NEW.");
  }
  print_at(program, 15, file_column, "IN THE FOLDER");
  print_wrapped(program, 16, shown_folder());
}

// The memory the screens' passes left free gives back to the system. The
// allocator keeps a pass's large rows for the next pass, which then finds
// its pages ready; the export's rows and the library's buffers are of
// other sizes and would be taken beside them, a megabyte or more over what
// the export itself needs.
void give_back_free_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

Step run_export(Program& program, const Step&) {
  draw_frame(program, "EXPORT");
  print_at(program, 6, file_column, "WRITING THE EXPORT ...");
  program.screen.present();
  give_back_free_memory();
  ExportRun run(program);
  const ExportResult result = run.run();
  draw_frame(program, "EXPORT");
  if (result.failure) {
    show_failed(program, result, run.names());
  } else {
    show_written(program, result, run.names());
  }
  show_note(program, "E WRITES THEM AGAIN.");
  return wait_for_report_key(program);
}

}  // namespace claimpad::report
