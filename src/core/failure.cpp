/*
 * Throws failures and ends as plain objects, and turns a failure into text. The raise functions
 * differ in the cause they store: none, a system call with its error number, or a refusal with
 * error 0. The text functions choose their wording from those same fields.
 */
#include "core/failure.h"

#include <cstdlib>
#include <cstring>

#include "core/number_format.h"

namespace claimpad {

void raise_error(int number, ErrorSite site) { throw RunTimeError{number, site}; }

void raise_system_error(int number, ErrorSite site, std::string call, std::string path,
                        int error) {
  throw RunTimeError{number, site, SystemCause{std::move(call), std::move(path), error}};
}

void raise_refusal(int number, ErrorSite site, std::string path, std::string refusal) {
  throw RunTimeError{number, site, SystemCause{{}, std::move(path), 0, std::move(refusal)}};
}

void end_program() { throw ProgramEnd{exit_orderly}; }

void floating_point_failure() { throw FloatingPointFailure{}; }

std::string describe_cause(const SystemCause& cause) {
  // An empty text tells failure_reason that there is no cause, and it then gives the error number
  // instead.
  if (cause.error == 0 && cause.refusal.empty()) return {};
  std::string text = cause.call;
  if (!cause.path.empty()) text += (text.empty() ? "" : " ") + cause.path;
  // A refusal carries error 0, so its own words must take the place of the system's message.
  return text + ": " + (cause.refusal.empty() ? std::strerror(cause.error) : cause.refusal);
}

std::string error_report_text(const RunTimeError& error) {
  static constexpr char hex[] = "0123456789ABCDEF";
  const unsigned site = static_cast<unsigned>(error.site);
  char location[] = "0000:0000";
  // Fills places 8 down to 5, lowest four bits first: 0x0310 gives "0000:0310".
  for (int i = 0; i < 4; ++i) location[8 - i] = hex[(site >> (4 * i)) & 0xF];
  std::array<char, 8> digits;
  std::string text = "Run-time error #";
  text += format_integer(static_cast<std::int16_t>(error.number), digits);
  text += " at address ";
  text += location;
  return text;
}

std::string failure_reason(const RunTimeError& error) {
  if (!error.notice.empty()) return error.notice;
  std::string why = describe_cause(error.cause);
  if (why.empty()) why = "run-time error " + std::to_string(error.number);
  return why;
}

bool enough_memory_to_start() {
  constexpr std::size_t needed = 32 * 1024;
  void* block = std::malloc(needed);
  if (block == nullptr) return false;
  std::memset(block, 0, needed);
  std::free(block);
  return true;
}

}  // namespace claimpad
