/*
 * Throws the objects that end the program; the report is a separate step, printed from the caught
 * error's number and site.
 */
#include "console/run_time_error.h"

#include <cstdlib>
#include <cstring>

#include "console/text_screen.h"

namespace claimpad {

void raise_error(int number, ErrorSite site) { throw RunTimeError{number, site}; }

void end_program() { throw ProgramEnd{exit_orderly}; }

void floating_point_failure() { throw FloatingPointFailure{}; }

void print_error_report(TextScreen& screen, const RunTimeError& error) {
  static constexpr char hex[] = "0123456789ABCDEF";
  const unsigned site = static_cast<unsigned>(error.site);
  char location[] = "0000:0000";
  // Fills the last four places from the right, lowest hex digit first: site 0x0310 puts 0 at index
  // 8, then 1, 3 and 0, giving 0000:0310.
  for (int i = 0; i < 4; ++i) location[8 - i] = hex[(site >> (4 * i)) & 0xF];
  std::array<char, 8> digits;
  screen.set_color(7, 0);
  screen.print_text("Run-time error #");
  screen.print_text(format_integer(static_cast<std::int16_t>(error.number), digits));
  screen.print_text(" at address ");
  screen.print_text(location);
}

bool enough_memory_to_start() {
  constexpr std::size_t needed = 32 * 1024;
  void* block = std::malloc(needed);
  if (block == nullptr) return false;
  std::memset(block, 0, needed);
  // Only a probe: nothing stays reserved for later.
  std::free(block);
  return true;
}

}  // namespace claimpad
