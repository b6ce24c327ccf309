// How the billing store's costs grow with its size: opening the store with
// one count, loading a billing file and appending one, each with a store of
// 1 and of 32767 billing files. Nothing should grow with the store, so the
// 32767 figures should stay within 1.5 times the 1 figures (a full store
// refuses an append, so that one is timed on 32766 going to 32767). Also
// prints the peak memory (RSS) of the process.
//
// Run by hand: build-dir/bench/store_bench [folder]. The store is made in a
// fresh folder under the given one (default: the temporary folder), so the
// append figures include a real fsync on that file system.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/failure.h"
#include "store/billing_store.h"
#include "store/data_drive.h"
#include "store/file_system.h"
#include "store/record_file.h"

namespace {

using namespace claimpad;
using Clock = std::chrono::steady_clock;

const char* const part_names[] = {"PART11.CLM", "PART22.CLM", "PART33.CLM",
                                  "PART44.CLM", "PART55.CLM", "PART66.CLM"};
constexpr int record_lengths[] = {93, 78, 78, 52, 72, 15};

BillingFile sample_file() {
  BillingFile file;
  clear_billing_file(file);
  file.date = "01/02/93";
  file.patient = "SMITH";
  file.reason = "CHECK-UP";
  file.provider = "DR. JONES";
  file.total_charges = 1234.56;
  file.account_number = "AC-778";
  for (int k = 1; k <= 9; ++k) file.line(k) = {"01/15/93", "123", 100, 25};
  return file;
}

// The six records of one billing file as the store writes them.
std::vector<std::string> sample_records(const std::filesystem::path& scratch) {
  std::filesystem::create_directories(scratch);
  DataDrives drives{{scratch.string(), std::nullopt, std::nullopt}};
  {
    RecordFiles files(posix_file_system(), drives);
    BillingStore store(files);
    store.open("A:");
    BillingFile file = sample_file();
    store.append_billing_file(file, 0);
  }
  std::vector<std::string> records;
  for (const char* name : part_names) {
    std::ifstream in(scratch / name, std::ios::binary);
    records.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return records;
}

// A store of `count` billing files, written a record at a time so the
// fixture itself takes no memory worth measuring.
void make_store(const std::filesystem::path& folder, int count,
                const std::vector<std::string>& records) {
  std::filesystem::create_directories(folder);
  for (int part = 0; part < 6; ++part) {
    std::ofstream out(folder / part_names[part], std::ios::binary | std::ios::trunc);
    for (int k = 0; k < count; ++k) out << records[part];
  }
}

void cut_store(const std::filesystem::path& folder, int count) {
  for (int part = 0; part < 6; ++part) {
    std::filesystem::resize_file(folder / part_names[part],
                                 static_cast<std::uintmax_t>(count) * record_lengths[part]);
  }
}

// The median of `runs` timings of `action`, in microseconds; `between` runs
// untimed after each.
double median_us(int runs, const std::function<void()>& action,
                 const std::function<void()>& between = [] {}) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    action();
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    between();
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

struct Figures {
  double open_count, load, append;
};

Figures measure(const std::filesystem::path& folder, int count) {
  DataDrives drives{{folder.string(), std::nullopt, std::nullopt}};
  RecordFiles files(posix_file_system(), drives);
  BillingStore store(files);
  Figures figures{};
  int counted = 0;

  figures.open_count = median_us(400, [&] {
    store.open("A:");
    counted = store.count_billing_files();
    store.close_all();
  });
  if (counted != count) throw std::runtime_error("the store counts wrong");

  store.open("A:");
  BillingFile file;
  figures.load = median_us(2000, [&] { store.load_billing_file(file, count); });
  store.close_all();

  // A store of 32767 is full and refuses the append, so the large figure
  // is taken on the largest store that still takes one.
  const int before_append = std::min(count, max_billing_files - 1);
  cut_store(folder, before_append);
  BillingFile fresh = sample_file();
  figures.append = median_us(
      60,
      [&] {
        store.open("A:");
        store.append_billing_file(fresh, store.count_billing_files());
      },
      [&] {
        cut_store(folder, before_append);
        fresh = sample_file();
      });
  return figures;
}

long peak_rss_kb() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path base =
      argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
  std::string pattern = (base / "claimpad-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path root = pattern;
  int status = 0;
  try {
    const auto records = sample_records(root / "sample");
    make_store(root / "small", 1, records);
    make_store(root / "large", max_billing_files, records);
    const Figures small = measure(root / "small", 1);
    const Figures large = measure(root / "large", max_billing_files);

    std::printf("%-26s %14s %14s %8s\n", "operation (median, us)", "1 file", "32767 files",
                "ratio");
    const auto row = [](const char* name, double one, double many) {
      std::printf("%-26s %14.2f %14.2f %7.2fx %s\n", name, one, many, many / one,
                  many <= 1.5 * one ? "ok" : "OVER 1.5x");
    };
    row("open store + count", small.open_count, large.open_count);
    row("load billing file", small.load, large.load);
    row("append (32766 -> 32767)", small.append, large.append);
    std::printf("peak RSS of this process: %ld KB (target for the program: under 5120 KB)\n",
                peak_rss_kb());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "store_bench: %s\n", error.what());
    status = 1;
  } catch (const RunTimeError& error) {
    std::fprintf(stderr, "store_bench: the store failed with %d at %04X\n", error.number,
                 static_cast<unsigned>(error.site));
    status = 1;
  } catch (...) {
    std::fprintf(stderr, "store_bench: the store failed\n");
    status = 1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return status;
}
