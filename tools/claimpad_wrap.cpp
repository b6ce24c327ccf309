// claimpad-wrap: makes a program file that the main menu's report key can
// start. It puts the 18-byte header in front of an executable or a "#!"
// script, so CLAIMPAD knows the file was made for it and can check that it
// arrived whole.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    "tell it the window, the cursor and the colour attribute.\n"
    "\n"
    "OUTPUT.CHN is written anew, readable and runnable by its owner only (0700);\n"
    "a symbolic link in its place is replaced, never written through.\n";

constexpr int exit_done = 0;
constexpr int exit_failed = 1;
constexpr int exit_usage = 2;

// Reads the whole program, but stops once it is past the limit: a program
// that large is refused anyway.
bool read_program(const char* path, std::vector<unsigned char>& bytes) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char block[64 * 1024];
  while (bytes.size() <= claimpad::chain_program_limit) {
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
  ::close(fd);
  return true;
}

bool write_fully(int fd, const unsigned char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

// The output is written whole into a new file beside it and then renamed
// over it. So a reader never sees half a program file, and nothing is ever
// written through a link: a link at the output's path is replaced by the
// file, and whatever it pointed to stays as it was. The file is 0700 (the
// owner may read, write and run it; nobody else anything), whatever the
// umask, as the hand-off refuses a program file that others may change.
bool write_chain_file(const std::string& path, const std::vector<unsigned char>& program) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temporary = (slash == std::string::npos ? "" : folder) + "." + base + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // a new file, never a link
  if (fd < 0) return false;
  const auto header = claimpad::make_chain_header(program);
  bool done = ::fchmod(fd, 0700) == 0 && write_fully(fd, header.data(), header.size()) &&
              write_fully(fd, program.data(), program.size()) && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && done) {
    done = false;
    error = errno;
  }
  if (done && ::rename(temporary.c_str(), path.c_str()) != 0) {
    done = false;
    error = errno;
  }
  if (!done) {
    ::unlink(temporary.c_str());
    errno = error;
    return false;
  }
  // The new name is made durable too, not only the bytes.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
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
  if (program.size() > claimpad::chain_program_limit) {
    std::fprintf(stderr, "claimpad-wrap: %s is too large (64 MiB at most)\n", argv[1]);
    return exit_failed;
  }
  if (!write_chain_file(argv[2], program)) {
    std::fprintf(stderr, "claimpad-wrap: cannot write %s: %s\n", argv[2], std::strerror(errno));
    return exit_failed;
  }
  return exit_done;
}
