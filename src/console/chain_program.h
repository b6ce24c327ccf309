// The hand-off to another program (the report program TALLYRUN).
//
// A program file NAME.CHN is an 18-byte header followed by the program:
//   bytes 0-7   the mark "CLMPDCHN"
//   bytes 8-9   the shared-data layout version, 16-bit little-endian (1)
//   bytes 10-13 the length of the program that follows, 32-bit little-endian
//   bytes 14-17 the CRC-32 (as zlib computes it) of those program bytes
// The program is an executable or a script ("#!"), started in this one's
// place with the terminal and the screen exactly as they are.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace claimpad {

class TextScreen;

inline constexpr std::size_t chain_header_size = 18;
inline constexpr std::uint16_t chain_layout_version = 1;

std::uint32_t crc32_of(std::span<const unsigned char> bytes);
std::array<unsigned char, chain_header_size> make_chain_header(std::span<const unsigned char> program);

// Whether the system can start bytes beginning so as a program: an
// executable, or a script with its "#!" line.
bool is_startable_program(std::span<const unsigned char> start);

// A program loaded for the hand-off: the program entry brings the terminal
// up to date and starts it in this one's place.
struct ChainHandOff {
  int program_fd;         // an in-memory file holding the program
  std::string file_name;  // as looked for, such as "TALLYRUN.CHN"
};

// Closes every file (close_files), builds the file name (".CHN" appended when
// the name has no "."; upper case) and loads the program. Failures are
// raised: 20 (name over 60 characters), 16 (cannot open), 17 (header or
// program not read in full), 26 (not made for this system), 2 (no room for
// the program).
ChainHandOff chain_program(std::string_view name, const std::function<void()>& close_files);

// Starts the handed-off program in this process's place. The screen state is
// passed in the environment (CLAIMPAD_WINDOW, CLAIMPAD_CURSOR,
// CLAIMPAD_ATTRIBUTE). Returns only when the start failed.
void start_handed_off_program(const ChainHandOff& hand_off, const TextScreen& screen);

}  // namespace claimpad
