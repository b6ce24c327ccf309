#include "console/chain_program.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "console/text_screen.h"
#include "core/crc32.h"
#include "core/failure.h"

namespace claimpad {

namespace {

constexpr char chain_mark[8] = {'C', 'L', 'M', 'P', 'D', 'C', 'H', 'N'};
constexpr std::size_t max_name_length = 60;
constexpr std::size_t copy_block = 64 * 1024;

[[noreturn]] void fail(int number) { raise_error(number, ErrorSite::chain_program); }
[[noreturn]] void refuse(int number, const std::string& file_name, std::string why) {
  raise_refusal(number, ErrorSite::chain_program, file_name, std::move(why));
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

// A descriptor closed when it goes out of scope, so every failure on the
// way closes what was opened before it.
class OwnedFd {
 public:
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(OwnedFd&& other) noexcept : fd_(other.release()) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  OwnedFd& operator=(OwnedFd&&) = delete;
  ~OwnedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

struct OpenedFile {
  OwnedFd fd;
  struct stat info;
};

std::string octal_mode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Opens the program file for reading, refusing (16) one that anybody other
// than the user or root could have put there or changed. The folder is held
// open while the file is opened in it, so the folder checked is the one the
// file was found in, whatever is renamed meanwhile.
OpenedFile open_trusted(const std::string& file_name) {
  const std::size_t slash = file_name.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : file_name.substr(0, slash);
  const std::string base = slash == std::string::npos ? file_name : file_name.substr(slash + 1);
  const OwnedFd dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) raise_system_error(16, ErrorSite::chain_program, "open", folder, errno);

  // Without waiting: a pipe or a terminal under that name then reads short
  // (17) instead of holding the program until someone writes to it. A plain
  // file reads the same either way. A link is not followed, wherever it leads.
  OpenedFile file{OwnedFd(::openat(dir.get(), base.c_str(),
                                   O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW)),
                  {}};
  if (file.fd.get() < 0) {
    if (errno == ELOOP) refuse(16, file_name, "is a symbolic link");
    raise_system_error(16, ErrorSite::chain_program, "open", file_name, errno);
  }
  struct stat folder_info {};
  if (::fstat(dir.get(), &folder_info) != 0) {
    raise_system_error(16, ErrorSite::chain_program, "fstat", folder, errno);
  }
  if (::fstat(file.fd.get(), &file.info) != 0) {
    raise_system_error(16, ErrorSite::chain_program, "fstat", file_name, errno);
  }
  // In a sticky folder (such as /tmp) others may add files but not replace
  // ours; the owner check below still keeps out a file they put there.
  if ((folder_info.st_mode & S_IWOTH) != 0 && (folder_info.st_mode & S_ISVTX) == 0) {
    refuse(16, file_name,
           "lies in the folder " + folder + ", which anyone may write to (mode " +
               octal_mode(folder_info.st_mode) + ", no sticky bit)");
  }
  if (file.info.st_uid != ::geteuid() && file.info.st_uid != 0) {
    refuse(16, file_name,
           "belongs to user " + std::to_string(file.info.st_uid) + ", neither this user nor root");
  }
  if ((file.info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    refuse(16, file_name,
           "may be changed by group or others (mode " + octal_mode(file.info.st_mode) + ")");
  }
  return file;
}

// The room for the program: an in-memory file of the announced length. It
// stays open across the start (no close-on-exec) because a script's
// interpreter opens it again through /proc/self/fd. The pages are taken only
// as the bytes arrive.
OwnedFd make_room(std::uint32_t length) {
  OwnedFd room(::memfd_create("claimpad-chain", 0));
  if (room.get() < 0 || ::ftruncate(room.get(), static_cast<off_t>(length)) != 0) fail(2);
  return room;
}

// Copies the program's bytes from the file into the room, checking them on
// the way: its first bytes as soon as they are in, so a file that holds no
// program is not read on, and its CRC-32 once all are.
void load_program(int file, int room, std::uint32_t length, std::uint32_t crc) {
  std::vector<unsigned char> block(copy_block);
  std::uint32_t running = 0;
  std::size_t loaded = 0;
  while (loaded < length) {
    const std::size_t want = std::min<std::size_t>(copy_block, length - loaded);
    if (read_fully(file, block.data(), want) != static_cast<long long>(want)) fail(17);
    if (loaded == 0 && !is_startable_program({block.data(), std::min<std::size_t>(4, want)})) {
      fail(26);
    }
    if (!write_fully(room, block.data(), want)) fail(2);
    running = crc32_update(running, {block.data(), want});
    loaded += want;
  }
  if (running != crc) fail(17);
}

std::string join(int a, int b) { return std::to_string(a) + "," + std::to_string(b); }

// The path of the name in the first folder that holds an entry of that name
// (a link counts: it is then refused, not passed over), or in the first
// folder when none does, where its open then fails as missing.
std::string found_in(std::span<const std::string> folders, const std::string& name) {
  const auto in = [&name](const std::string& folder) {
    return folder == "." ? name : folder + "/" + name;
  };
  for (const std::string& folder : folders) {
    struct stat entry {};
    if (::lstat(in(folder).c_str(), &entry) == 0) return in(folder);
  }
  return folders.empty() ? name : in(folders.front());
}

}  // namespace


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
  write_le(&header[14], crc32_update(0, program), 4);
  return header;
}

ChainHandOff chain_program(std::string_view name, const std::function<void()>& close_files,
                           std::span<const std::string> folders) {
  close_files();
  if (name.size() > max_name_length) fail(20);
  const std::string file_name = found_in(folders, chain_file_name(name));
  const OpenedFile file = open_trusted(file_name);

  std::array<unsigned char, chain_header_size> header;
  if (read_fully(file.fd.get(), header.data(), header.size()) !=
      static_cast<long long>(header.size())) {
    fail(17);
  }
  const bool ours = std::equal(std::begin(chain_mark), std::end(chain_mark), header.begin()) &&
                    read_le(&header[8], 2) == chain_layout_version;
  if (!ours) fail(26);
  const std::uint32_t length = read_le(&header[10], 4);
  const std::uint32_t crc = read_le(&header[14], 4);

  // The length is judged before a program byte is read: a plain file must
  // hold what its header announces, and no file may announce more than the
  // limit (a pipe cannot say how much it holds, so only the limit holds it).
  const long long held = static_cast<long long>(file.info.st_size) -
                         static_cast<long long>(chain_header_size);
  if (S_ISREG(file.info.st_mode) && held < static_cast<long long>(length)) {
    refuse(17, file_name,
           "announces " + std::to_string(length) + " program bytes but holds " +
               std::to_string(std::max(held, 0LL)));
  }
  if (length > chain_program_limit) {
    refuse(2, file_name,
           "announces " + std::to_string(length) + " program bytes, over the limit of " +
               std::to_string(chain_program_limit));
  }
  if (length == 0) fail(26);

  OwnedFd room = make_room(length);
  load_program(file.fd.get(), room.get(), length, crc);
  return ChainHandOff{room.release(), file_name};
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
  start_handed_off_program(hand_off, std::span<const std::string>{});
}

void start_handed_off_program(const ChainHandOff& hand_off,
                              std::span<const std::string> arguments) {
  // An executable needs nothing of the descriptor once it runs; a script's
  // interpreter opens it again by its /proc/self/fd name, so it stays open.
  unsigned char start[2] = {0, 0};
  const bool script = ::pread(hand_off.program_fd, start, 2, 0) == 2 && is_script(start);
  if (!script) ::fcntl(hand_off.program_fd, F_SETFD, FD_CLOEXEC);
  std::vector<std::string> words = {hand_off.file_name};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  ::fexecve(hand_off.program_fd, argv.data(), environ);
  // Still here: the start failed, and the caller reports it.
}

}  // namespace claimpad
