// claimpad-wrap: makes a program file that the main menu's report key can
// start. It puts the 18-byte header in front of an executable or a "#!"
// script, so CLAIMPAD knows the file was made for it and can check that it
// arrived whole.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/chain_program.h"
#include "store/file_system.h"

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
claimpad::FileStatus read_program(claimpad::FileSystem& files, const std::string& path,
                                  std::vector<unsigned char>& bytes) {
  const claimpad::FileResult<int> opened = files.open_input(path);
  if (!opened.ok()) return opened.status;
  unsigned char block[64 * 1024];
  claimpad::FileStatus status;
  while (bytes.size() <= claimpad::chain_program_limit) {
    const claimpad::FileResult<std::size_t> got =
        files.read_at(opened.value, block, sizeof block, bytes.size());
    status = got.status;
    if (!got.ok() || got.value == 0) break;
    bytes.insert(bytes.end(), block, block + got.value);
  }
  files.close(opened.value);
  return status;
}

// The output is written whole into a new file beside it and then renamed
// over it. So a reader never sees half a program file, and nothing is ever
// written through a link: a link at the output's path is replaced by the
// file, and whatever it pointed to stays as it was. The file is 0700 (the
// owner may read, write and run it; nobody else anything), whatever the
// umask, as the hand-off refuses a program file that others may change.
claimpad::FileStatus write_chain_file(claimpad::FileSystem& files, const std::string& path,
                                      const std::vector<unsigned char>& program) {
  const std::string folder = claimpad::folder_of(path);
  const std::size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  claimpad::FileResult<claimpad::MadeFile> made =
      files.create_temporary(folder, "." + base + ".", 0700);
  if (!made.ok()) return made.status;
  const int handle = made.value.handle;
  const auto header = claimpad::make_chain_header(program);
  claimpad::FileStatus status = files.write_at(handle, header.data(), header.size(), 0).status;
  if (status.ok()) {
    status = files.write_at(handle, program.data(), program.size(), header.size()).status;
  }
  if (status.ok()) status = files.sync(handle);
  // A close can be the first to report a write that did not reach the disk.
  const claimpad::FileStatus closed = files.close(handle);
  if (status.ok()) status = closed;
  if (status.ok()) status = files.rename(made.value.path, path);
  if (!status.ok()) {
    files.remove(made.value.path);
    return status;
  }
  // The new name is made durable too, not only the bytes.
  return files.sync_folder(folder);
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
  claimpad::FileSystem& files = claimpad::posix_file_system();
  std::vector<unsigned char> program;
  if (const claimpad::FileStatus read = read_program(files, argv[1], program); !read.ok()) {
    std::fprintf(stderr, "claimpad-wrap: cannot read %s: %s\n", argv[1],
                 std::strerror(read.error()));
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
  if (const claimpad::FileStatus written = write_chain_file(files, argv[2], program);
      !written.ok()) {
    std::fprintf(stderr, "claimpad-wrap: cannot write %s: %s\n", argv[2],
                 std::strerror(written.error()));
    return exit_failed;
  }
  return exit_done;
}
