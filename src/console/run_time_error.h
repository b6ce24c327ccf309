// Every way the program ends.
//
// An end is a small object thrown from wherever the end is decided and
// caught only in the program entry (and by tests), which then closes the
// files, brings the terminal up to date, restores it and exits. No screen
// catches anything, so nothing can be retried or swallowed on the way.
#pragma once

#include <cstdint>

namespace claimpad {

class TextScreen;

// Identifies the program step that raised a failure. The report prints it as
// the second group of the statement location ("0000:XXXX"); every place that
// raises has its own fixed value, so a report always names the same place.
enum class ErrorSite : std::uint16_t {
  // text screen
  set_window = 0x0110,
  move_cursor = 0x0111,
  set_color = 0x0112,
  tab_to = 0x0113,
  // number formatting
  format_using = 0x0210,
  // fixed-record files
  open_random = 0x0310,
  declare_fields = 0x0311,
  get_record = 0x0312,
  put_record = 0x0313,
  file_length = 0x0314,
  decode_double = 0x0315,
  sync_file = 0x0316,
  // billing store
  count_billing_files = 0x0410,
  append_billing_file = 0x0411,
  // start-up and the data-drive file
  read_drive_file = 0x0510,
  write_drive_file = 0x0511,
  // hand-off to the report program
  chain_program = 0x0610,
};

// A numbered failure: ends the program with the one-line report.
struct RunTimeError {
  int number;
  ErrorSite site;
};

// The orderly end (quit, Esc at the drive prompt, a break, a hang-up).
struct ProgramEnd {
  int exit_code = 0;
};

// A number left the range of its type (only damaged stored data gets here).
struct FloatingPointFailure {};

// Exit codes of the program.
inline constexpr int exit_orderly = 0;
inline constexpr int exit_no_memory = 1;
inline constexpr int exit_failure = 2;

[[noreturn]] void raise_error(int number, ErrorSite site);
[[noreturn]] void end_program();
[[noreturn]] void floating_point_failure();

// The report line of a failure, such as "Run-time error #21 at address 0000:0310".
void print_error_report(TextScreen& screen, const RunTimeError& error);

// Text written to the operating system's console for the floating-point
// failure and for the start-up memory check.
inline constexpr const char* floating_point_message = " Floating point error.\n";
inline constexpr const char* no_memory_message = "\nNot enough memory\n";

// The start-up memory check: true when at least 32 KB of working memory can
// still be had beyond what the program holds.
bool enough_memory_to_start();

}  // namespace claimpad
