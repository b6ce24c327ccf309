// What a find costs on a full store of 32767 billing files with the
// seventh part of follow-up data: one pass over the seven part files
// (store/file_finder.h), with the parts in the page cache (warm) and
// dropped from it first (cold), for a text that matches one file, one that
// matches thousands and one that matches none. Goal: under 50 ms warm.
// Every file has every text field filled, nine check numbers and a claim
// number, so every field of every file is compared.
//
// Run by hand: build-dir/bench/find_bench [folder]. The store is made in a
// fresh folder under the given one (default: the temporary folder).

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/billing_layout.h"
#include "store/data_drive.h"
#include "store/file_finder.h"
#include "store/file_system.h"
#include "store/follow_up.h"
#include "store/record_file.h"
#include "store/store_reader.h"

namespace {

using namespace claimpad;
using Clock = std::chrono::steady_clock;

constexpr double goal_ms = 50;

std::string text(const std::string& value, int width) {
  std::string field = value.substr(0, static_cast<std::size_t>(width));
  field.resize(static_cast<std::size_t>(width), ' ');
  return field;
}

// The seven records of billing file n, built from the field tables.
void append_records(int n, std::vector<std::string>& parts) {
  for (std::size_t p = 0; p < part_files.size(); ++p) {
    const PartFile& part = part_files[p];
    for (std::size_t f = 0; f < part.field_count; ++f) {
      const RecordField& field = part.fields[f];
      const int width = width_of(field.kind);
      switch (field.kind) {
        case FieldKind::date: parts[p] += text("01/02/26", width); break;
        case FieldKind::patient: parts[p] += text("PAT" + std::to_string(n), width); break;
        case FieldKind::reason: parts[p] += text("TREATMENT " + std::to_string(n % 97), width); break;
        case FieldKind::provider: parts[p] += text("DR PROVIDER " + std::to_string(n), width); break;
        case FieldKind::account_number: parts[p] += text("AC-" + std::to_string(n), width); break;
        case FieldKind::line_date: parts[p] += text("02/01/26", width); break;
        case FieldKind::line_check_number:
          parts[p] += text(std::to_string(1000 + (n * 7 + field.line) % 9000), width);
          break;
        case FieldKind::total_charges: parts[p] += encode_double(9999.99); break;
        case FieldKind::line_insurance:
        case FieldKind::line_own: parts[p] += encode_double(10); break;
        case FieldKind::claim_number:
        case FieldKind::status:
        case FieldKind::follow_up_date:
        case FieldKind::note: break;
      }
    }
  }
  FollowUp follow_up;
  follow_up.claim_number = "CLM-" + std::to_string(n * 13);
  follow_up.status = FollowUpStatus::pending;
  follow_up.date = "3/5/2026";
  follow_up.note = "CALL AGAIN";
  parts[follow_up_index] += encode_follow_up(follow_up);
}

std::vector<std::string> part_names() {
  std::vector<std::string> names;
  for (int i = 0; i < most_parts; ++i) names.push_back(layout_of(i).name);
  return names;
}

void make_store(const std::filesystem::path& drive) {
  std::filesystem::create_directories(drive);
  std::vector<std::string> parts(most_parts);
  for (int n = 1; n <= max_billing_files; ++n) append_records(n, parts);
  const std::vector<std::string> names = part_names();
  for (int p = 0; p < most_parts; ++p) {
    std::ofstream(drive / names[static_cast<std::size_t>(p)], std::ios::binary | std::ios::trunc)
        << parts[static_cast<std::size_t>(p)];
  }
}

void drop_from_cache(const std::filesystem::path& drive) {
  for (const std::string& name : part_names()) {
    const int fd = ::open((drive / name).c_str(), O_RDONLY | O_CLOEXEC);
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

struct Timed {
  double ms;
  std::size_t matches;
};

Timed median_find(StoreReader& reader, const char* text, bool cold,
                  const std::filesystem::path& drive) {
  std::vector<double> times;
  std::size_t matches = 0;
  for (int i = 0; i < 15; ++i) {
    if (cold) drop_from_cache(drive);
    const auto start = Clock::now();
    reader.open("A:");
    matches = find_billing_files(reader, text).size();
    reader.close();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], matches};
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path base = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
  const std::filesystem::path drive = base / ("find-bench-" + std::to_string(::getpid()));
  make_store(drive);
  DataDrives drives{{drive.string(), std::nullopt, std::nullopt}};
  StoreReader reader(posix_file_system(), drives);
  std::printf("find over %d billing files and seven parts (median of 15):\n", max_billing_files);
  bool met = true;
  for (const char* what : {"pat31999", "clm-1", "nobody at all"}) {
    const Timed warm = median_find(reader, what, false, drive);
    const Timed cold = median_find(reader, what, true, drive);
    met = met && warm.ms < goal_ms;
    std::printf("  %-14s %6zu matches   warm %7.2f ms   cold %7.2f ms\n", what, warm.matches,
                warm.ms, cold.ms);
  }
  std::printf("goal: under %.0f ms warm: %s\n", goal_ms, met ? "met" : "NOT MET");
  std::filesystem::remove_all(drive);
  return met ? 0 : 1;
}
