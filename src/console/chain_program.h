// The hand-off to another program (the report program TALLYRUN).
//
// A program file NAME.CHN is an 18-byte header followed by the program:
//   bytes 0-7   the mark "CLMPDCHN"
//   bytes 8-9   the shared-data layout version, 16-bit little-endian (1)
//   bytes 10-13 the length of the program that follows, 32-bit little-endian
//   bytes 14-17 the CRC-32 (as zlib computes it) of those program bytes
// The program is an executable or a script ("#!"), started in this one's
// place with the terminal and the screen exactly as they are.
//
// The program runs with the user's rights, so only a file that nobody else
// could have put there or changed is started: not a symbolic link, owned by
// the user or root, writable by nobody else, in a folder that others cannot
// write to (unless its sticky bit keeps them from replacing our files). Its
// header is checked before any program byte is read, and a program over
// chain_program_limit bytes is not taken at all.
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
// The longest program a program file may hold (64 MiB): it is copied into
// memory whole before it starts.
inline constexpr std::uint32_t chain_program_limit = 64u * 1024 * 1024;

std::array<unsigned char, chain_header_size> make_chain_header(std::span<const unsigned char> program);

// Whether the system can start bytes beginning so as a program: an
// executable, or a script with its "#!" line.
bool is_startable_program(std::span<const unsigned char> start);

// Where chain_program looks for the file unless told otherwise.
inline const std::string current_folder = ".";
inline const std::span<const std::string> current_folder_only{&current_folder, 1};

// A program loaded for the hand-off: the program entry brings the terminal
// up to date and starts it in this one's place.
struct ChainHandOff {
  int program_fd;         // an in-memory file holding the program
  std::string file_name;  // as looked for, such as "TALLYRUN.CHN"
};

// Closes every file (close_files), builds the file name (".CHN" appended when
// the name has no "."; upper case) and loads the program. Failures are
// raised: 20 (name over 60 characters), 16 (cannot open, or refused as
// untrusted), 17 (header or program not read in full, or the file is shorter
// than its header says), 26 (not made for this system), 2 (no room for the
// program, or it is over chain_program_limit). A refusal's cause says why
// (SystemCause::refusal).
//
// The file is looked for in each of `folders` in turn ("." is the current
// folder); the first folder that holds an entry of that name is the one
// whose file is checked and loaded, so a refused file is not passed over for
// another. Only when no folder holds one is it 16 for a missing file.
ChainHandOff chain_program(std::string_view name, const std::function<void()>& close_files,
                           std::span<const std::string> folders = current_folder_only);

// Starts the handed-off program in this process's place. The screen state is
// passed in the environment (CLAIMPAD_WINDOW, CLAIMPAD_CURSOR,
// CLAIMPAD_ATTRIBUTE). Returns only when the start failed.
void start_handed_off_program(const ChainHandOff& hand_off, const TextScreen& screen);

// The same without a screen, for a program that is to run without the
// terminal: started with the arguments after its name. Returns only when
// the start failed.
void start_handed_off_program(const ChainHandOff& hand_off,
                              std::span<const std::string> arguments);

}  // namespace claimpad
