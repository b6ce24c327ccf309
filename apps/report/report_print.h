// tallyrun --print REPORT [DRIVE] [--format text|csv|json] [--today DATE]:
// one report on standard output, without the terminal, for a script or a
// nightly mail. The figures are those of the report's screen, made by the
// same function (report_tallies.h).
//
// REPORT is one of print_reports; DRIVE is A, B or C (either case, a colon
// after it allowed), without it the drive DRIVE.DAT names (read, never
// made); the format is text unless told; DATE (YYYY-MM-DD) is today for
// the ages, else CLAIMPAD_TODAY or the local date. Exit 0 once the report
// is out; 2 with one line on standard error for a bad command line, a
// store that cannot be read or output that cannot be written.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/calendar_date.h"
#include "report/report_print_table.h"
#include "store/data_drive.h"
#include "store/file_system.h"

namespace claimpad::report {

struct Program;

// A report that can be printed: its name on the command line and the
// function that makes its table from one pass over the store. A new report
// is one row of print_reports (report_print_reports.cpp).
struct PrintReport {
  std::string_view name;
  PrintTable (*make)(Program& program);
};
std::span<const PrintReport> print_reports();

inline constexpr std::string_view print_option = "--print";

// Runs the print with the arguments after --print; the exit code. `today`
// is nothing when CLAIMPAD_TODAY is no date: refused then, unless --today
// gives the day.
int run_print(std::span<const char* const> arguments, FileSystem& files, const DataDrives& drives,
              const std::optional<CalendarDate>& today, std::FILE* out, std::FILE* err);

// The line that refuses the CLAIMPAD_TODAY of the environment, which is no
// date.
std::string bad_today_line();

// tallyrun --help: its two ways of running, the print's options, the
// reports and an example crontab line.
std::string report_help_text();

}  // namespace claimpad::report
