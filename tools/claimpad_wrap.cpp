// claimpad-wrap: makes a program file that the main menu's report key can
// start. It puts the 18-byte header in front of an executable or a "#!"
// script, so CLAIMPAD knows the file was made for it and can check that it
// arrived whole.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/chain_program.h"

namespace {

constexpr const char* usage_text =
    "Usage: claimpad-wrap PROGRAM OUTPUT.CHN\n"
    "\n"
    "Wraps PROGRAM (an executable or a script starting with \"#!\") into a program\n"
    "file that CLAIMPAD hands control to. The main menu's R key starts\n"
    "TALLYRUN.CHN from the folder CLAIMPAD runs in, for example:\n"
    "\n"
    "    claimpad-wrap ./tallyrun TALLYRUN.CHN\n"
    "\n"
    "The program starts in CLAIMPAD's place on the same terminal, with the\n"
    "screen as it was; CLAIMPAD_WINDOW, CLAIMPAD_CURSOR and CLAIMPAD_ATTRIBUTE\n"
    "tell it the window, the cursor and the colour attribute.\n";

constexpr int exit_done = 0;
constexpr int exit_failed = 1;
constexpr int exit_usage = 2;

bool read_program(const char* path, std::vector<unsigned char>& bytes) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char block[64 * 1024];
  while (true) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int saved = errno;
      ::close(fd);
      errno = saved;
      return n == 0;
    }
    bytes.insert(bytes.end(), block, block + n);
  }
}

bool write_chain_file(const char* path, const std::vector<unsigned char>& program) {
  const auto header = claimpad::make_chain_header(program);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  out.write(reinterpret_cast<const char*>(program.data()), static_cast<std::streamsize>(program.size()));
  out.close();
  return !out.fail();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(usage_text, stdout);
    return exit_done;
  }
  if (argc != 3) {
    std::fputs("Usage: claimpad-wrap PROGRAM OUTPUT.CHN (try --help)\n", stderr);
    return exit_usage;
  }
  std::vector<unsigned char> program;
  if (!read_program(argv[1], program)) {
    std::fprintf(stderr, "claimpad-wrap: cannot read %s: %s\n", argv[1], std::strerror(errno));
    return exit_failed;
  }
  if (!claimpad::is_startable_program(program)) {
    std::fprintf(stderr, "claimpad-wrap: %s is neither an executable nor a \"#!\" script\n",
                 argv[1]);
    return exit_failed;
  }
  if (program.size() > 0xFFFFFFFFu) {
    std::fprintf(stderr, "claimpad-wrap: %s is too large (4 GiB at most)\n", argv[1]);
    return exit_failed;
  }
  if (!write_chain_file(argv[2], program)) {
    std::fprintf(stderr, "claimpad-wrap: cannot write %s: %s\n", argv[2], std::strerror(errno));
    return exit_failed;
  }
  return exit_done;
}
