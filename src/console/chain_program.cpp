#include "console/chain_program.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/text_screen.h"
#include "core/failure.h"

namespace claimpad {

namespace {

constexpr char chain_mark[8] = {'C', 'L', 'M', 'P', 'D', 'C', 'H', 'N'};
constexpr std::size_t max_name_length = 60;
constexpr std::size_t copy_block = 64 * 1024;

[[noreturn]] void fail(int number) { raise_error(number, ErrorSite::chain_program); }

// The CRC-32 that zlib computes, carried on over one more block of bytes.
std::uint32_t crc32_update(std::uint32_t crc, std::span<const unsigned char> bytes) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> entries{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
    return entries;
  }();
  crc = ~crc;
  for (unsigned char byte : bytes) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t read_le(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

void write_le(unsigned char* bytes, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Reads until `count` bytes are in or the file ends; -1 on an error.
long long read_fully(int fd, unsigned char* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::read(fd, buffer + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(done);
}

bool write_fully(int fd, const unsigned char* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(fd, buffer + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// ".CHN" when the name has no "." at all; then the caller's letters in upper
// case (the extension already is), so "tallyrun" is looked for as TALLYRUN.CHN.
std::string chain_file_name(std::string_view name) {
  std::string file_name(name);
  for (char& c : file_name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (name.find('.') == std::string_view::npos) file_name += ".CHN";
  return file_name;
}

bool is_script(std::span<const unsigned char> start) {
  return start.size() >= 2 && start[0] == '#' && start[1] == '!';
}

// The room for the program: an in-memory file of the announced length. It
// stays open across the start (no close-on-exec) because a script's
// interpreter opens it again through /proc/self/fd. The pages are taken only
// as the bytes arrive, so a damaged length in a short file costs nothing
// before the short read is found.
int make_room(std::uint32_t length) {
  int fd = ::memfd_create("claimpad-chain", 0);
  if (fd < 0) return -1;
  if (::ftruncate(fd, static_cast<off_t>(length)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Copies the program's bytes from the file into the room, checking them on
// the way. Closes both descriptors before any failure.
void load_program(int file, int room, std::uint32_t length, std::uint32_t crc) {
  std::vector<unsigned char> block(copy_block);
  unsigned char start[4] = {0, 0, 0, 0};
  std::uint32_t running = 0;
  std::size_t loaded = 0;
  bool first = true;
  auto give_up = [&](int number) {
    ::close(file);
    ::close(room);
    fail(number);
  };
  while (loaded < length) {
    const std::size_t want = std::min<std::size_t>(copy_block, length - loaded);
    const long long got = read_fully(file, block.data(), want);
    if (got != static_cast<long long>(want)) give_up(17);
    if (!write_fully(room, block.data(), want)) give_up(2);
    running = crc32_update(running, {block.data(), want});
    if (first) {
      for (std::size_t i = 0; i < 4 && i < want; ++i) start[i] = block[i];
      first = false;
    }
    loaded += want;
  }
  if (running != crc) give_up(17);
  if (!is_startable_program({start, std::min<std::size_t>(sizeof start, length)})) give_up(26);
}

std::string join(int a, int b) { return std::to_string(a) + "," + std::to_string(b); }

}  // namespace

std::uint32_t crc32_of(std::span<const unsigned char> bytes) { return crc32_update(0, bytes); }

bool is_startable_program(std::span<const unsigned char> start) {
  const bool elf = start.size() >= 4 && start[0] == 0x7F && start[1] == 'E' && start[2] == 'L' &&
                   start[3] == 'F';
  return elf || is_script(start);
}

std::array<unsigned char, chain_header_size> make_chain_header(
    std::span<const unsigned char> program) {
  std::array<unsigned char, chain_header_size> header{};
  for (int i = 0; i < 8; ++i) header[i] = static_cast<unsigned char>(chain_mark[i]);
  write_le(&header[8], chain_layout_version, 2);
  write_le(&header[10], static_cast<std::uint32_t>(program.size()), 4);
  write_le(&header[14], crc32_of(program), 4);
  return header;
}

ChainHandOff chain_program(std::string_view name, const std::function<void()>& close_files) {
  close_files();
  if (name.size() > max_name_length) fail(20);
  const std::string file_name = chain_file_name(name);

  // Without waiting: a pipe or a terminal under that name then reads short
  // (17) instead of holding the program until someone writes to it. A plain
  // file reads the same either way.
  const int file = ::open(file_name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) raise_system_error(16, ErrorSite::chain_program, "open", file_name, errno);

  std::array<unsigned char, chain_header_size> header;
  if (read_fully(file, header.data(), header.size()) != static_cast<long long>(header.size())) {
    ::close(file);
    fail(17);
  }
  const bool ours = std::equal(std::begin(chain_mark), std::end(chain_mark), header.begin()) &&
                    read_le(&header[8], 2) == chain_layout_version;
  if (!ours) {
    ::close(file);
    fail(26);
  }
  const std::uint32_t length = read_le(&header[10], 4);
  const std::uint32_t crc = read_le(&header[14], 4);

  const int room = make_room(length);
  if (room < 0) {
    ::close(file);
    fail(2);
  }
  load_program(file, room, length, crc);
  ::close(file);
  return ChainHandOff{room, file_name};
}

void start_handed_off_program(const ChainHandOff& hand_off, const TextScreen& screen) {
  const TextWindow& window = screen.window();
  const std::string window_text = join(window.top, window.left) + "," +
                                  join(window.bottom, window.right);
  const std::string cursor_text = join(screen.cursor_row(), screen.cursor_column());
  const std::string attribute_text = std::to_string(screen.attribute());
  if (::setenv("CLAIMPAD_WINDOW", window_text.c_str(), 1) != 0 ||
      ::setenv("CLAIMPAD_CURSOR", cursor_text.c_str(), 1) != 0 ||
      ::setenv("CLAIMPAD_ATTRIBUTE", attribute_text.c_str(), 1) != 0) {
    return;
  }
  // An executable needs nothing of the descriptor once it runs; a script's
  // interpreter opens it again by its /proc/self/fd name, so it stays open.
  unsigned char start[2] = {0, 0};
  const bool script = ::pread(hand_off.program_fd, start, 2, 0) == 2 && is_script(start);
  if (!script) ::fcntl(hand_off.program_fd, F_SETFD, FD_CLOEXEC);
  std::string argument0 = hand_off.file_name;
  char* argv[] = {argument0.data(), nullptr};
  ::fexecve(hand_off.program_fd, argv, environ);
  // Still here: the start failed, and the caller reports it.
}

}  // namespace claimpad
