// Every way a program of this house ends, and the numbered failures.
//
// The core library: failures, ends, amounts and number texts. It does no
// input or output of its own and includes nothing of the store, the console
// or a program.
//
// A failure is a small object thrown from wherever it is met and caught only
// where a program's loop turns it into its outcome. No screen catches
// anything, so nothing can be retried or swallowed on the way. The orderly
// end that a break or a hang-up decides deep inside a print or a key wait
// unwinds the same way (ProgramEnd); the screens' own ends are returned.
#pragma once

#include <cstdint>
#include <string>

namespace claimpad {

// Identifies the program step that raised a failure. The report prints it as
// the second group of the statement location ("0000:XXXX"). Each step has
// its own fixed value, so the same failure always names the same step; the
// places within one step share it (every file call of the store's open
// raises at open_random, say), and the failure's cause names the call and
// the file that failed.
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
  journal = 0x0412,  // writing or removing the journal around a save
  // start-up and the data-drive file
  read_drive_file = 0x0510,
  write_drive_file = 0x0511,
  // hand-off to the report program
  chain_program = 0x0610,
};

// What the operating system said when a call of ours failed: the call, the
// file it was about and the error number. Empty (error 0) for a failure the
// system had no part in.
//
// A refusal is a check of our own that turned a file down (a program file
// that others could have changed, say): it says why in place of the system's
// message. Its cause is meant for the user, so it is always told, not only
// when debugging.
struct SystemCause {
  std::string call;
  std::string path;
  int error = 0;
  std::string refusal{};
};

// A numbered failure: ends the program with the one-line report.
struct RunTimeError {
  int number;
  ErrorSite site;
  SystemCause cause{};
  // A line for the user that the program prints on standard error once the
  // terminal is given back, always (the cause only in debug runs): why a
  // store was refused, or what became of a save that failed. Usually empty.
  std::string notice{};
};

// The orderly end (quit, Esc at the drive prompt, a break, a hang-up).
struct ProgramEnd {
  int exit_code = 0;
};

// A number left the range of its type (only damaged stored data gets here).
struct FloatingPointFailure {};

// Exit codes of the programs.
inline constexpr int exit_orderly = 0;
inline constexpr int exit_no_memory = 1;
inline constexpr int exit_failure = 2;

[[noreturn]] void raise_error(int number, ErrorSite site);
// The same, keeping what the operating system said (errno of `call` on `path`).
[[noreturn]] void raise_system_error(int number, ErrorSite site, std::string call,
                                     std::string path, int error);
// The same for a refusal of our own (see SystemCause): why `path` was refused.
[[noreturn]] void raise_refusal(int number, ErrorSite site, std::string path,
                                std::string refusal);
[[noreturn]] void end_program();
[[noreturn]] void floating_point_failure();

// "open C/PART11.CLM: Resource temporarily unavailable", or empty when the
// failure has no cause from the system. A refusal reads "TALLYRUN.CHN: is a
// symbolic link" (its call, when it has one, first).
std::string describe_cause(const SystemCause& cause);
// Whether the cause is told on standard error whatever the debug setting.
inline bool is_always_told(const SystemCause& cause) { return !cause.refusal.empty(); }

// The report line of a failure, such as "Run-time error #21 at address 0000:0310".
std::string error_report_text(const RunTimeError& error);
// Why a failure happened, for the one line a command without the terminal
// writes on standard error: its notice, else its cause, else
// "run-time error 21".
std::string failure_reason(const RunTimeError& error);

// Text written to the operating system's console for the floating-point
// failure and for the start-up memory check.
inline constexpr const char* floating_point_message = " Floating point error.\n";
inline constexpr const char* no_memory_message = "\nNot enough memory\n";

// The start-up memory check: true when at least 32 KB of working memory can
// still be had beyond what the program holds.
bool enough_memory_to_start();

}  // namespace claimpad
