// What the report program costs on a full store of 32767 billing files,
// measured side by side in one run:
//   - each screen, drawn from a fresh read of the store, beside the time it
//     takes only to read the six part files (goal: within 3x, under 100 ms),
//     both with the part files in the page cache (warm) and with them
//     dropped from it first (cold, as at the first report after a start);
//   - the export (both CSV files and the workbook) beside writing its
//     files' bytes in one go and syncing them (goal: within 3x, under 2 s),
//     and the rows of the two CSV files alone, made in memory from one pass
//     (what the export does itself, apart from the library and the disk);
//   - the peak memory (RSS) of a process that draws every screen and
//     exports (goal: under 8 MB).
// The store is the hardest one for the reports: every patient and provider
// a different name, nine payment lines each, dates spread over thirty
// years, and amounts of every cent, so that many running balances come a
// few last places off their cent before they are rounded.
//
// Run by hand: build-dir/bench/report_bench [--least|--peaks] [folder].
// The store and the export are made in a fresh folder under the given one
// (default: the temporary folder), so the syncs are real syncs on that
// file system.
// With --least, only the warm times, each the least of 101 runs (what a
// loaded machine's noise moves least, for comparing two builds in turns):
// the reading, a pass that only visits every record, a pass that also
// makes every file's figures, and each screen. With --peaks, only the
// peak memory of a process that draws one screen, or exports, alone.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/text_screen.h"
#include "core/failure.h"
#include "report/report_csv.h"
#include "report/report_figures.h"
#include "report/report_flow.h"
#include "report/report_program.h"
#include "report/report_steps.h"
#include "store/billing_layout.h"
#include "store/data_drive.h"
#include "store/file_system.h"
#include "store/record_file.h"

namespace {

using namespace claimpad;
using namespace claimpad::report;
using Clock = std::chrono::steady_clock;

// A console that shows nothing and answers every key wait with M, which
// leaves any report screen at once.
class LeavingConsole final : public Console {
 public:
  void present(const TextScreen&) override {}
  int wait_key() override { return 'M'; }
  bool take_waiting_ctrl_c() override { return false; }
  void ring_bell() override {}
  bool break_reported() const override { return false; }
};

std::string text(const std::string& value, int width) {
  std::string field = value.substr(0, static_cast<std::size_t>(width));
  field.resize(static_cast<std::size_t>(width), ' ');
  return field;
}

std::string us_date(int month, int day, int year) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d", month, day, year % 100);
  return buffer;
}

// An amount as a store holds it: the double nearest the whole cents.
double cents(int whole_cents) { return static_cast<double>(whole_cents) / 100; }

// The six records of billing file n, built from the field table.
void append_records(int n, std::vector<std::string>& parts) {
  const int year = 1996 + n % 30;
  for (std::size_t p = 0; p < part_files.size(); ++p) {
    const PartFile& part = part_files[p];
    for (std::size_t f = 0; f < part.field_count; ++f) {
      const RecordField& field = part.fields[f];
      const int width = width_of(field.kind);
      switch (field.kind) {
        case FieldKind::date: parts[p] += text(us_date(1 + n % 12, 1 + n % 28, year), width); break;
        case FieldKind::patient: parts[p] += text("PAT" + std::to_string(n), width); break;
        case FieldKind::reason: parts[p] += text("TREATMENT " + std::to_string(n % 97), width); break;
        case FieldKind::provider: parts[p] += text("DR PROVIDER " + std::to_string(n), width); break;
        case FieldKind::account_number: parts[p] += text("AC-" + std::to_string(n), width); break;
        case FieldKind::total_charges: parts[p] += encode_double(cents(50000 + n * 7919 % 950000)); break;
        case FieldKind::line_date:
          parts[p] += text(us_date(1 + field.line, 2 + n % 27, year), width);
          break;
        case FieldKind::line_check_number: parts[p] += text(std::to_string(1000 + n % 9000), width); break;
        case FieldKind::line_insurance:
          parts[p] += encode_double(cents(1000 + (n * 31 + field.line * 17) % 9000));
          break;
        case FieldKind::line_own:
          parts[p] += encode_double(cents(100 + (n * 13 + field.line * 7) % 2000));
          break;
        // The follow-up fields lie in a part of their own, not in these.
        case FieldKind::claim_number:
        case FieldKind::status:
        case FieldKind::follow_up_date:
        case FieldKind::note: break;
      }
    }
  }
}

void make_store(const std::filesystem::path& drive) {
  std::filesystem::create_directories(drive);
  std::vector<std::ofstream> outs;
  for (const PartFile& part : part_files) {
    outs.emplace_back(drive / part.name, std::ios::binary | std::ios::trunc);
  }
  std::vector<std::string> parts(part_files.size());
  for (int n = 1; n <= max_billing_files; ++n) {
    append_records(n, parts);
    if (n % 1024 == 0 || n == max_billing_files) {
      for (std::size_t p = 0; p < parts.size(); ++p) {
        outs[p] << parts[p];
        parts[p].clear();
      }
    }
  }
}

// Drops the part files from the page cache (they are synced first, so
// their pages are clean and can go).
void drop_from_cache(const std::filesystem::path& drive) {
  for (const PartFile& part : part_files) {
    const int fd = ::open((drive / part.name).c_str(), O_RDONLY | O_CLOEXEC);
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

double median_ms(int runs, const std::function<void()>& action,
                 const std::function<void()>& before = [] {}) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    before();
    const auto start = Clock::now();
    action();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Only reading: the six part files opened, read through in the reader's
// block size and closed.
void read_parts_only(const std::filesystem::path& drive) {
  std::vector<char> block(64 * 1024);
  for (const PartFile& part : part_files) {
    const int fd = ::open((drive / part.name).c_str(), O_RDONLY | O_CLOEXEC);
    off_t offset = 0;
    ssize_t n;
    while ((n = ::pread(fd, block.data(), block.size(), offset)) > 0) offset += n;
    ::close(fd);
  }
}

struct ReportRun {
  LeavingConsole console;
  TextScreen screen{console};
  DataDrives drives;
  Program program;

  explicit ReportRun(const std::filesystem::path& drive)
      : drives({drive.string(), std::nullopt, std::nullopt}),
        program(screen, posix_file_system(), drives, {2026, 3, 5}) {
    program.drive_prefix = "A:";
  }
  void run(StepKind kind) { run_step(program, {kind}); }
};

struct Screen {
  const char* name;
  StepKind kind;
};
constexpr Screen screens[] = {
    {"summary", StepKind::show_summary},       {"open items", StepKind::show_open_items},
    {"by provider", StepKind::show_by_provider}, {"by patient", StepKind::show_by_patient},
    {"aging", StepKind::show_aging},           {"by year", StepKind::show_by_year},
};

// The peak memory of a child process, made before the bench holds
// anything large, that does `work` and nothing else.
long peak_rss_kb(const std::function<void()>& work) {
  const pid_t child = ::fork();
  if (child == 0) {
    work();
    ::_exit(0);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(child, &status, 0, &usage);
  return usage.ru_maxrss;
}

// That of a process that only draws every screen and exports.
long report_peak_rss_kb(const std::filesystem::path& drive) {
  return peak_rss_kb([&] {
    ReportRun report(drive);
    for (const Screen& screen : screens) report.run(screen.kind);
    report.run(StepKind::run_export);
  });
}

// That of a process that draws one screen, or exports, and nothing else:
// what each of them needs of the 8 MB.
void print_peaks(const std::filesystem::path& drive) {
  std::printf("peak RSS of a process that only starts: %ld KB\n",
              peak_rss_kb([&] { ReportRun report(drive); }));
  for (const Screen& screen : screens) {
    std::printf("peak RSS of a process that only draws %s: %ld KB\n", screen.name,
                peak_rss_kb([&] { ReportRun(drive).run(screen.kind); }));
  }
  std::printf("peak RSS of a process that only exports: %ld KB\n",
              peak_rss_kb([&] { ReportRun(drive).run(StepKind::run_export); }));
}

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_in_one_go(const std::filesystem::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::perror("write");
  }
  ::fsync(fd);
  ::close(fd);
}

// The rows of CLAIMS-C.CSV and BILLS-C.CSV from one pass, made in memory
// as the export makes them, handed on every 64 KB; their bytes.
std::size_t make_csv_rows(Program& program) {
  CsvTable claims(payment_columns);
  CsvTable bills(bill_columns);
  std::string claims_out, bills_out;
  std::size_t bytes = 0;
  const auto hand_on = [&bytes](std::string& out) {
    bytes += out.size();
    out.clear();
  };
  scan_store(program, [&](const ScannedFile& scanned) {
    const ExportRow row{scanned.number(), scanned.file(), scanned.figures(), program.today};
    for_each_payment_row(row, [&](const ExportRow& payment, bool first) {
      claims.append_row(claims_out, payment, first);
    });
    bills.append_row(bills_out, row, true);
    if (claims_out.size() >= 64 * 1024) hand_on(claims_out);
    if (bills_out.size() >= 64 * 1024) hand_on(bills_out);
  });
  hand_on(claims_out);
  hand_on(bills_out);
  return bytes;
}

// Thrown when the bench has printed all it was asked for: the store is
// removed on the way out as after a full run.
struct Finished {};

double least_ms(int runs, const std::function<void()>& action) {
  double least = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    action();
    least = std::min(least, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return least;
}

void print_least_times(ReportRun& report, const std::filesystem::path& drive) {
  constexpr int runs = 101;
  const double read = least_ms(runs, [&] { read_parts_only(drive); });
  long sink = 0;  // what the passes read, so that nothing is left out
  const double visit = least_ms(runs, [&] {
    report.program.reader.open("A:");
    report.program.reader.read_all([&](const StoredRecord& record) { sink += record.number; });
    report.program.reader.close();
  });
  const double figures = least_ms(runs, [&] {
    scan_store(report.program, [&](const ScannedFile& file) { sink += file.figures().open; });
  });
  std::printf("least of %d warm runs, ms (x the reading)\n", runs);
  std::printf("%-22s %7.3f\n", "reading the six parts", read);
  std::printf("%-22s %7.3f %6.2fx\n", "a pass, visits only", visit, visit / read);
  std::printf("%-22s %7.3f %6.2fx\n", "a pass with figures", figures, figures / read);
  for (const Screen& screen : screens) {
    const double time = least_ms(runs, [&] { report.run(screen.kind); });
    std::printf("%-22s %7.3f %6.2fx\n", screen.name, time, time / read);
  }
  if (sink == 42) std::printf("\n");
}

const char* verdict(double time, double base, double factor, double limit) {
  return time <= factor * base && time <= limit ? "ok" : "OVER";
}

}  // namespace

int main(int argc, char** argv) {
  bool least = false;
  bool peaks = false;
  std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--least") {
      least = true;
    } else if (std::string_view(argv[i]) == "--peaks") {
      peaks = true;
    } else {
      base = argv[i];
    }
  }
  std::string pattern = (base / "claimpad-report-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path root = pattern;
  const std::filesystem::path drive = root / "A";
  int status = 0;
  try {
    make_store(drive);
    std::filesystem::current_path(root);  // the export goes to the current folder
    if (peaks) {
      print_peaks(drive);
      throw Finished{};
    }
    if (least) {
      ReportRun report(drive);
      print_least_times(report, drive);
      throw Finished{};
    }
    const long peak_kb = report_peak_rss_kb(drive);

    ReportRun report(drive);
    const auto cold = [&] { drop_from_cache(drive); };
    const double read_warm = median_ms(21, [&] { read_parts_only(drive); });
    const double read_cold = median_ms(7, [&] { read_parts_only(drive); }, cold);
    std::printf("store of %d billing files; reading only the six part files: %.2f ms warm, "
                "%.2f ms cold\n\n",
                max_billing_files, read_warm, read_cold);
    std::printf("%-12s %9s %7s %-5s %9s %7s %-5s  goal: 3x and 100 ms\n", "screen", "warm ms",
                "x read", "", "cold ms", "x read", "");
    for (const Screen& screen : screens) {
      const double warm = median_ms(21, [&] { report.run(screen.kind); });
      const double cold_ms = median_ms(7, [&] { report.run(screen.kind); }, cold);
      std::printf("%-12s %9.2f %6.2fx %-5s %9.2f %6.2fx %-5s\n", screen.name, warm,
                  warm / read_warm, verdict(warm, read_warm, 3, 100), cold_ms, cold_ms / read_cold,
                  verdict(cold_ms, read_cold, 3, 100));
    }

    std::size_t csv_bytes = 0;
    const double rows_ms = median_ms(5, [&] { csv_bytes = make_csv_rows(report.program); });
    std::printf("\nthe rows of both CSV files, made in memory from one pass: %zu bytes, %.1f ms\n",
                csv_bytes, rows_ms);
    const double exported = median_ms(5, [&] { report.run(StepKind::run_export); });
    std::string bytes;
    for (const char* name : {"CLAIMS-A.CSV", "BILLS-A.CSV", "CLAIMS-A.XLSX"}) {
      const std::string file = file_bytes(root / name);
      std::printf("  %-14s %10zu bytes\n", name, file.size());
      bytes += file;
    }
    const double written = median_ms(5, [&] { write_in_one_go(root / "COPY", bytes); });
    std::printf("export of %zu bytes: %.1f ms; writing them in one go and syncing: %.1f ms "
                "(%.2fx; goal: 3x and 2000 ms) %s\n",
                bytes.size(), exported, written, exported / written,
                verdict(exported, written, 3, 2000));
    std::printf("peak RSS of a process that draws every screen and exports: %ld KB "
                "(goal: under 8192 KB) %s\n",
                peak_kb, peak_kb < 8192 ? "ok" : "OVER");
  } catch (const Finished&) {
  } catch (const std::exception& error) {
    std::fprintf(stderr, "report_bench: %s\n", error.what());
    status = 1;
  } catch (const RunTimeError& error) {
    std::fprintf(stderr, "report_bench: the store failed with %d at %04X\n", error.number,
                 static_cast<unsigned>(error.site));
    status = 1;
  }
  std::error_code ignored;
  std::filesystem::current_path(base, ignored);
  std::filesystem::remove_all(root, ignored);
  return status;
}
