// The hand-off to the report program: the file name, the header checks and
// their failures, the trust checks of the file and its folder, the length
// judged before the program is read, the loaded program, and a real start in
// a child process.

#include "console/chain_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/text_screen.h"
#include "core/crc32.h"
#include "core/failure.h"
#include "support/scripted_console.h"
#include "support/temporary_folder.h"

namespace claimpad {
namespace {

using namespace std::string_literals;

std::vector<unsigned char> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

std::string header_text(const std::string& program) {
  const auto header = make_chain_header(bytes_of(program));
  return {header.begin(), header.end()};
}

std::string wrapped(const std::string& program) { return header_text(program) + program; }

int open_descriptors() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

// How one call of chain_program went.
struct ChainOutcome {
  std::optional<RunTimeError> failed;
  std::optional<ChainHandOff> handed_off;
  int closes = 0;  // how often the files were closed
};

// A fresh temporary folder as the current folder, where the program files lie.
class ChainProgramTest : public ::testing::Test {
 protected:
  ChainProgramTest() {
    previous_ = std::filesystem::current_path();
    folder_ = testing::make_temporary_folder("chain");
    std::filesystem::current_path(folder_);
  }
  ~ChainProgramTest() override {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream out(folder_ / name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string file_bytes(const std::string& name) {
    std::ifstream in(folder_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  ChainOutcome chain(const std::string& name,
                    std::span<const std::string> folders = current_folder_only) {
    ChainOutcome outcome;
    try {
      outcome.handed_off = chain_program(name, [&outcome] { ++outcome.closes; }, folders);
    } catch (const RunTimeError& error) {
      outcome.failed = error;
    }
    return outcome;
  }

  std::filesystem::path folder_;
  std::filesystem::path previous_;
};

const std::string script = "#!/bin/sh\necho report\n";

TEST_F(ChainProgramTest, HeaderHoldsMarkVersionLengthAndZlibCrc) {
  // "123456789" is the standard check string of CRC-32: 0xCBF43926.
  EXPECT_EQ(crc32_of("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc32_of(""), 0u);
  // Carried on block by block, it is the same as in one go.
  const std::string text = "123456789";
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  EXPECT_EQ(crc32_update(crc32_update(0, {bytes, 4}), {bytes + 4, 5}), 0xCBF43926u);
  const std::string program(300, 'x');
  const std::string header = header_text(program);
  ASSERT_EQ(header.size(), 18u);
  EXPECT_EQ(header.substr(0, 8), "CLMPDCHN");
  EXPECT_EQ(header.substr(8, 2), "\x01\x00"s);
  EXPECT_EQ(header.substr(10, 4), "\x2C\x01\x00\x00"s);  // 300
  const std::uint32_t crc = crc32_of(program);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(static_cast<unsigned char>(header[14 + i]), (crc >> (8 * i)) & 0xFF) << i;
  }
}

TEST_F(ChainProgramTest, WrappedProgramIsLoadedWholeIntoAnInMemoryFile) {
  // Bytes after the announced program are not part of it.
  write_file("TALLYRUN.CHN", wrapped(script) + "trailing");
  const int open_before = open_descriptors();
  const ChainOutcome outcome = chain("TALLYRUN");
  // The in-memory file is the one descriptor left; the program file is closed.
  EXPECT_EQ(open_descriptors(), open_before + 1);
  ASSERT_TRUE(outcome.handed_off) << (outcome.failed ? outcome.failed->number : -1);
  EXPECT_EQ(outcome.closes, 1);
  EXPECT_EQ(outcome.handed_off->file_name, "TALLYRUN.CHN");
  const int fd = outcome.handed_off->program_fd;
  std::string loaded(4096, '\0');
  const ssize_t n = ::pread(fd, loaded.data(), loaded.size(), 0);
  ASSERT_GE(n, 0);
  loaded.resize(static_cast<std::size_t>(n));
  EXPECT_EQ(loaded, script);
  // A script's interpreter opens it again after the start, so it must stay open.
  EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  ::close(fd);
}

TEST_F(ChainProgramTest, LargeProgramCrossesCopyBlocks) {
  std::string program = "\x7f" "ELF";
  for (int i = 0; program.size() < 200000; ++i) program += static_cast<char>(i * 7);
  write_file("BIG.CHN", wrapped(program));
  const ChainOutcome outcome = chain("BIG");
  ASSERT_TRUE(outcome.handed_off);
  std::string loaded(program.size() + 10, '\0');
  const ssize_t n = ::pread(outcome.handed_off->program_fd, loaded.data(), loaded.size(), 0);
  ASSERT_EQ(n, static_cast<ssize_t>(program.size()));
  loaded.resize(program.size());
  EXPECT_TRUE(loaded == program);
  ::close(outcome.handed_off->program_fd);
}

struct FailureCase {
  const char* what;
  std::string contents;  // of TALLYRUN.CHN; empty for no file at all
  int number;
};

std::string header_with(int offset, const std::string& replacement) {
  std::string chn = wrapped(script);
  chn.replace(offset, replacement.size(), replacement);
  return chn;
}

TEST_F(ChainProgramTest, EveryFaultOfTheProgramFileHasItsNumber) {
  std::string flipped = wrapped(script);
  flipped.back() ^= 1;
  const FailureCase cases[] = {
      {"missing file", "", 16},
      {"shorter than the header", "CLMPDCHN\x01", 17},
      {"seventeen bytes", header_text(script).substr(0, 17), 17},
      {"wrong mark", header_with(0, "CLMPDCHX"), 26},
      {"lower-case mark", header_with(0, "clmpdchn"), 26},
      {"layout version 2", header_with(8, "\x02\x00"s), 26},
      {"layout version 256", header_with(8, "\x00\x01"s), 26},
      {"program shorter than announced", wrapped(script).substr(0, 18 + script.size() - 1), 17},
      {"header alone", header_text(script), 17},
      {"program damaged", flipped, 17},
      {"neither executable nor script", wrapped("echo report\n"), 26},
      {"ELF mark cut short", wrapped("\x7f" "EL"), 26},
      {"empty program", wrapped(""), 26},
      // A damaged length far beyond the file costs nothing before the short read.
      {"length of 4 GiB - 1 announced", header_with(10, "\xff\xff\xff\xff"s), 17},
  };
  for (const FailureCase& c : cases) {
    std::filesystem::remove(folder_ / "TALLYRUN.CHN");
    if (!c.contents.empty()) write_file("TALLYRUN.CHN", c.contents);
    const int open_before = open_descriptors();
    const ChainOutcome outcome = chain("TALLYRUN");
    EXPECT_EQ(open_descriptors(), open_before) << c.what << ": a descriptor was left open";
    ASSERT_TRUE(outcome.failed) << c.what;
    EXPECT_EQ(outcome.failed->number, c.number) << c.what;
    EXPECT_EQ(outcome.failed->site, ErrorSite::chain_program) << c.what;
    EXPECT_EQ(outcome.closes, 1) << c.what << ": files are closed first, whatever follows";
  }
}

// Where TALLYRUN.CHN comes from in a trust case.
enum class Place {
  file,            // a file of its own
  link_here,       // a symbolic link to a good program file in the same folder
  link_elsewhere,  // a symbolic link to a good program file in another folder
  dangling_link,   // a symbolic link to nothing
};

constexpr uid_t own_user = static_cast<uid_t>(-1);
constexpr uid_t nobody = 65534;

struct TrustCase {
  const char* what;
  Place place;
  mode_t file_mode;
  uid_t owner;         // own_user: as the test made it
  mode_t folder_mode;  // of the current folder, where the file lies
  int number;          // 0: handed off
  const char* cause;   // the refusal as told on standard error
};

// Every file in question holds a whole, good program: only where it lies,
// who owns it and who may change it decide.
TEST_F(ChainProgramTest, OnlyAProgramFileNobodyElseCouldHaveChangedIsHandedOff) {
  const TrustCase cases[] = {
      {"own file 0644", Place::file, 0644, own_user, 0700, 0, ""},
      {"own file 0700", Place::file, 0700, own_user, 0700, 0, ""},
      {"own file 0400", Place::file, 0400, own_user, 0700, 0, ""},
      {"own file 0755 in a folder 0755", Place::file, 0755, own_user, 0755, 0, ""},
      {"link in the folder", Place::link_here, 0644, own_user, 0700, 16,
       "TALLYRUN.CHN: is a symbolic link"},
      {"link to a file elsewhere", Place::link_elsewhere, 0644, own_user, 0700, 16,
       "TALLYRUN.CHN: is a symbolic link"},
      {"link to nothing", Place::dangling_link, 0644, own_user, 0700, 16,
       "TALLYRUN.CHN: is a symbolic link"},
      {"writable by anyone (0666)", Place::file, 0666, own_user, 0700, 16,
       "TALLYRUN.CHN: may be changed by group or others (mode 0666)"},
      {"writable by the group (0660)", Place::file, 0660, own_user, 0700, 16,
       "TALLYRUN.CHN: may be changed by group or others (mode 0660)"},
      {"writable by others (0606)", Place::file, 0606, own_user, 0700, 16,
       "TALLYRUN.CHN: may be changed by group or others (mode 0606)"},
      {"another user's file", Place::file, 0644, nobody, 0700, 16,
       "TALLYRUN.CHN: belongs to user 65534, neither this user nor root"},
      {"another user's file, read-only", Place::file, 0400, nobody, 0700, 16,
       "TALLYRUN.CHN: belongs to user 65534, neither this user nor root"},
      {"folder anyone may write to", Place::file, 0644, own_user, 0777, 16,
       "TALLYRUN.CHN: lies in the folder ., which anyone may write to (mode 0777, no sticky bit)"},
      {"folder others may write to", Place::file, 0644, own_user, 0703, 16,
       "TALLYRUN.CHN: lies in the folder ., which anyone may write to (mode 0703, no sticky bit)"},
      {"sticky folder anyone may write to", Place::file, 0644, own_user, 01777, 0, ""},
      {"another user's file in a sticky folder", Place::file, 0644, nobody, 01777, 16,
       "TALLYRUN.CHN: belongs to user 65534, neither this user nor root"},
      {"a file anyone may write to in a sticky folder", Place::file, 0646, own_user, 01777, 16,
       "TALLYRUN.CHN: may be changed by group or others (mode 0646)"},
  };
  const std::filesystem::path elsewhere = testing::make_temporary_folder("chain-elsewhere");
  const std::filesystem::path target = elsewhere / "GOOD.CHN";
  testing::write_file_bytes(target, wrapped(script));
  std::string not_run;  // the cases only root can set up
  for (const TrustCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.owner != own_user && ::geteuid() != 0) {
      not_run += std::string(not_run.empty() ? "" : ", ") + c.what;
      continue;
    }
    ASSERT_EQ(::chmod(folder_.c_str(), 0700), 0);
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      std::filesystem::remove(entry.path());
    }
    const std::filesystem::path chn = folder_ / "TALLYRUN.CHN";
    switch (c.place) {
      case Place::file:
        write_file("TALLYRUN.CHN", wrapped(script));
        break;
      case Place::link_here:
        write_file("GOOD.CHN", wrapped(script));
        std::filesystem::create_symlink("GOOD.CHN", chn);
        break;
      case Place::link_elsewhere:
        std::filesystem::create_symlink(target, chn);
        break;
      case Place::dangling_link:
        std::filesystem::create_symlink(elsewhere / "MISSING.CHN", chn);
        break;
    }
    if (c.place == Place::file) {
      if (c.owner != own_user) {
        ASSERT_EQ(::chown(chn.c_str(), c.owner, c.owner), 0);
      }
      ASSERT_EQ(::chmod(chn.c_str(), c.file_mode), 0);
    }
    ASSERT_EQ(::chmod(folder_.c_str(), c.folder_mode), 0);

    const int open_before = open_descriptors();
    const ChainOutcome outcome = chain("TALLYRUN");
    EXPECT_EQ(outcome.closes, 1);
    if (c.number == 0) {
      ASSERT_TRUE(outcome.handed_off) << describe_cause(outcome.failed->cause);
      ::close(outcome.handed_off->program_fd);
    } else {
      EXPECT_EQ(open_descriptors(), open_before) << "a descriptor was left open";
      ASSERT_TRUE(outcome.failed);
      EXPECT_EQ(outcome.failed->number, c.number);
      EXPECT_EQ(outcome.failed->site, ErrorSite::chain_program);
      EXPECT_EQ(describe_cause(outcome.failed->cause), c.cause);
      EXPECT_TRUE(is_always_told(outcome.failed->cause)) << "told without CLAIMPAD_DEBUG";
    }
  }
  ASSERT_EQ(::chmod(folder_.c_str(), 0700), 0);
  EXPECT_EQ(testing::read_file_bytes(target), wrapped(script)) << "the target stays as it was";
  std::filesystem::remove_all(elsewhere);
  if (!not_run.empty()) GTEST_SKIP() << "not root, so a file cannot be given away: " << not_run;
}

// The folder that is judged is the one the file lies in, not the current one.
TEST_F(ChainProgramTest, TheFolderJudgedIsTheOneTheFileLiesIn) {
  std::filesystem::create_directory(folder_ / "SUB");
  write_file("SUB/TALLYRUN.CHN", wrapped(script));
  ASSERT_EQ(::chmod((folder_ / "SUB").c_str(), 0777), 0);
  const ChainOutcome open_sub = chain("sub/tallyrun");
  ASSERT_TRUE(open_sub.failed);
  EXPECT_EQ(open_sub.failed->number, 16);
  EXPECT_EQ(describe_cause(open_sub.failed->cause),
            "SUB/TALLYRUN.CHN: lies in the folder SUB, which anyone may write to (mode 0777, no "
            "sticky bit)");

  ASSERT_EQ(::chmod((folder_ / "SUB").c_str(), 0700), 0);
  ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
  const ChainOutcome closed_sub = chain("sub/tallyrun");
  ASSERT_EQ(::chmod(folder_.c_str(), 0700), 0);
  ASSERT_TRUE(closed_sub.handed_off) << describe_cause(closed_sub.failed->cause);
  ::close(closed_sub.handed_off->program_fd);
}

// Bytes this process has read through the system so far.
long long bytes_read_so_far() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = -1;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

std::string little_endian(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

// A program file of `program_length` bytes that starts with `start` and is
// zeros after it, made sparse, so that even a file over the limit costs no
// disk; its header announces it whole with the right CRC-32.
void write_sparse_program_file(const std::filesystem::path& path, const std::string& start,
                               std::uint32_t program_length) {
  std::vector<unsigned char> program(program_length, 0);
  std::copy(start.begin(), start.end(), program.begin());
  const auto header = make_chain_header(program);
  const std::string head = std::string(header.begin(), header.end()) + start;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(chain_header_size + program_length)), 0);
  ::close(fd);
}

struct LengthCase {
  const char* what;
  std::string start;  // the program's first bytes
  std::uint32_t program_length;
  int number;             // 0: handed off
  const char* cause;      // when refused with a cause: as told
  long long most_read;    // bytes the hand-off may read from the file
};

// The header's length is judged before a program byte is read, and a
// program that holds nothing startable is refused at its first block: a
// huge file costs neither memory nor reading time before it is refused.
// The places are tried in order, and the first that holds an entry of the
// name is the one taken: a refused file there is not passed over for a
// trusted one further on, and only when none holds one is the file missing.
TEST_F(ChainProgramTest, TheFirstFolderThatHoldsTheFileIsTheOneTaken) {
  const std::string beside = (folder_ / "beside").string();
  const std::string libexec = (folder_ / "libexec").string();
  const std::vector<std::string> folders = {".", beside, libexec};
  struct Case {
    const char* name;
    bool here, beside, libexec;
    bool link_here;        // the current folder holds a link instead
    const char* taken;     // the file loaded, or nullptr for a failure
    int failure;
  };
  const Case cases[] = {
      {"only in the current folder", true, false, false, false, "TALLYRUN.CHN", 0},
      {"the current folder first", true, true, true, false, "TALLYRUN.CHN", 0},
      {"beside the program next", false, true, true, false, "beside/TALLYRUN.CHN", 0},
      {"libexec last", false, false, true, false, "libexec/TALLYRUN.CHN", 0},
      {"a link here is refused, not passed over", false, true, true, true, nullptr, 16},
      {"nowhere", false, false, false, false, nullptr, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& place : {std::string("."), beside, libexec}) {
      std::filesystem::create_directories(place);
      std::filesystem::remove(std::filesystem::path(place) / "TALLYRUN.CHN");
    }
    const auto put = [&](const std::string& place, bool wanted) {
      if (!wanted) return;
      const std::string path = place + "/TALLYRUN.CHN";
      std::ofstream(path, std::ios::binary) << wrapped(script);
      ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
    };
    put(".", c.here);
    put(beside, c.beside);
    put(libexec, c.libexec);
    if (c.link_here) std::filesystem::create_symlink(libexec + "/TALLYRUN.CHN", "TALLYRUN.CHN");

    const ChainOutcome outcome = chain("TALLYRUN", folders);
    EXPECT_EQ(outcome.closes, 1);
    if (c.taken == nullptr) {
      ASSERT_TRUE(outcome.failed);
      EXPECT_EQ(outcome.failed->number, c.failure);
      EXPECT_EQ(outcome.failed->cause.path, "TALLYRUN.CHN") << "told about the first place";
      continue;
    }
    ASSERT_TRUE(outcome.handed_off) << (outcome.failed ? outcome.failed->number : 0);
    const std::string expected = std::string(c.taken) == "TALLYRUN.CHN"
                                     ? c.taken
                                     : (folder_ / c.taken).string();
    EXPECT_EQ(outcome.handed_off->file_name, expected);
    ::close(outcome.handed_off->program_fd);
  }
}

TEST_F(ChainProgramTest, TheLengthIsJudgedBeforeTheProgramIsRead) {
  constexpr long long one_block = 64 * 1024;
  const LengthCase cases[] = {
      {"a script of exactly 64 MiB", "#!/bin/sh\n", chain_program_limit, 0, "",
       chain_program_limit + one_block},
      {"a script of 64 MiB and one byte", "#!/bin/sh\n", chain_program_limit + 1, 2,
       "TALLYRUN.CHN: announces 67108865 program bytes, over the limit of 67108864", one_block},
      {"a script of 256 MiB", "#!/bin/sh\n", 256u * 1024 * 1024, 2,
       "TALLYRUN.CHN: announces 268435456 program bytes, over the limit of 67108864", one_block},
      {"64 MiB of no program", "MZ", chain_program_limit, 26, "", 3 * one_block},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.what);
    write_sparse_program_file(folder_ / "TALLYRUN.CHN", c.start, c.program_length);
    const long long read_before = bytes_read_so_far();
    const ChainOutcome outcome = chain("TALLYRUN");
    const long long read = bytes_read_so_far() - read_before;
    EXPECT_LE(read, c.most_read);
    if (c.number == 0) {
      ASSERT_TRUE(outcome.handed_off);
      struct stat info {};
      ASSERT_EQ(::fstat(outcome.handed_off->program_fd, &info), 0);
      EXPECT_EQ(info.st_size, static_cast<off_t>(c.program_length));
      ::close(outcome.handed_off->program_fd);
    } else {
      ASSERT_TRUE(outcome.failed);
      EXPECT_EQ(outcome.failed->number, c.number);
      EXPECT_EQ(describe_cause(outcome.failed->cause), c.cause);
    }
  }
}

// A short file is judged by its size alone, whatever length it announces.
TEST_F(ChainProgramTest, AFileShorterThanItsHeaderSaysIsRefusedUnread) {
  const struct {
    std::uint32_t announced;
    const char* cause;
  } cases[] = {
      {static_cast<std::uint32_t>(script.size()) + 1,
       "TALLYRUN.CHN: announces 23 program bytes but holds 22"},
      {chain_program_limit + 1, "TALLYRUN.CHN: announces 67108865 program bytes but holds 22"},
      {0xFFFFFFFFu, "TALLYRUN.CHN: announces 4294967295 program bytes but holds 22"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.announced);
    write_file("TALLYRUN.CHN", header_with(10, little_endian(c.announced)));
    const long long read_before = bytes_read_so_far();
    const ChainOutcome outcome = chain("TALLYRUN");
    EXPECT_LT(bytes_read_so_far() - read_before, 1024) << "only the header is read";
    ASSERT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.failed->number, 17);
    EXPECT_EQ(describe_cause(outcome.failed->cause), c.cause);
  }
}

TEST_F(ChainProgramTest, DirectoryInPlaceOfTheFileIsNotReadInFull) {
  std::filesystem::create_directory(folder_ / "TALLYRUN.CHN");
  const ChainOutcome outcome = chain("TALLYRUN");
  ASSERT_TRUE(outcome.failed);
  EXPECT_EQ(outcome.failed->number, 17);
}

// Runs chain_program in a child with at most `room` bytes for any file it
// makes; the child's exit status is the failure number, 90 when the files
// were not closed first or a descriptor was left open, 91 for a hand-off.
int chain_in_child_with_room(const std::string& name, rlim_t room) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // a file over the limit is then a plain failed call
    const struct rlimit limit = {room, room};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(95);
    int closes = 0;
    const int open_before = open_descriptors();
    try {
      chain_program(name, [&closes] { ++closes; });
      ::_exit(91);
    } catch (const RunTimeError& error) {
      ::_exit(closes == 1 && open_descriptors() == open_before ? error.number : 90);
    } catch (...) {
    }
    ::_exit(92);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

TEST_F(ChainProgramTest, NoRoomForTheProgramFails2) {
  std::string program = "#!/bin/sh\n";
  program.resize(64 * 1024, '#');
  write_file("TALLYRUN.CHN", wrapped(program));
  EXPECT_EQ(chain_in_child_with_room("TALLYRUN", 4096), 2);
  // The same file with room enough is handed off.
  EXPECT_EQ(chain_in_child_with_room("TALLYRUN", 1 << 20), 91);
}

// A pipe in place of the file has no program to give: it must not keep the
// program waiting for a writer that never comes.
TEST_F(ChainProgramTest, PipeInPlaceOfTheFileIsNotReadInFull) {
  ASSERT_EQ(::mkfifo((folder_ / "TALLYRUN.CHN").c_str(), 0600), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(10);  // a wait that never ends shows as SIGALRM
    try {
      chain_program("TALLYRUN", [] {});
    } catch (const RunTimeError& error) {
      ::_exit(error.number);
    } catch (...) {
    }
    ::_exit(98);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 17);
}

TEST_F(ChainProgramTest, NameOfMoreThanSixtyCharactersFails20AfterClosing) {
  const std::string sixty(60, 'T');
  write_file(sixty + ".CHN", wrapped(script));
  ChainOutcome at_limit = chain(sixty);
  ASSERT_TRUE(at_limit.handed_off) << "60 characters are allowed";
  ::close(at_limit.handed_off->program_fd);

  const ChainOutcome over = chain(sixty + "T");
  ASSERT_TRUE(over.failed);
  EXPECT_EQ(over.failed->number, 20);
  EXPECT_EQ(over.closes, 1);
}

TEST_F(ChainProgramTest, FileNameIsUpperCaseWithChnOnlyWhenThereIsNoDot) {
  struct NameCase {
    const char* name;
    const char* file_on_disk;
    const char* looked_for;  // nullptr: not found (16)
  };
  const NameCase cases[] = {
      {"tallyrun", "TALLYRUN.CHN", "TALLYRUN.CHN"},
      {"TallyRun", "TALLYRUN.CHN", "TALLYRUN.CHN"},
      {"report.x", "REPORT.X", "REPORT.X"},
      {"tally.", "TALLY.", "TALLY."},
      {"tally.", "TALLY..CHN", nullptr},
      {"report.chn", "report.chn", nullptr},  // only the upper-case name is looked for
      {"tallyrun", "tallyrun.chn", nullptr},
      {"TALLYRUN", "TALLYRUN", nullptr},
  };
  for (const NameCase& c : cases) {
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      std::filesystem::remove(entry.path());
    }
    write_file(c.file_on_disk, wrapped(script));
    const ChainOutcome outcome = chain(c.name);
    if (c.looked_for == nullptr) {
      ASSERT_TRUE(outcome.failed) << c.name << " / " << c.file_on_disk;
      EXPECT_EQ(outcome.failed->number, 16) << c.name << " / " << c.file_on_disk;
    } else {
      ASSERT_TRUE(outcome.handed_off) << c.name;
      EXPECT_EQ(outcome.handed_off->file_name, c.looked_for);
      ::close(outcome.handed_off->program_fd);
    }
  }
}

// Runs the hand-off in a child, as the program entry does, and gives the
// child's exit status. The child never returns into the test framework.
int hand_off_in_child(const std::string& name, const std::string& stdin_file = {}) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (!stdin_file.empty()) {
      const int in = ::open(stdin_file.c_str(), O_RDONLY);
      if (in < 0 || ::dup2(in, 0) < 0) ::_exit(96);
    }
    try {
      testing::ScriptedConsole console;
      TextScreen screen(console);
      screen.set_window(3, 4, 20, 70);
      screen.move_cursor(5, 6);  // screen row 7, column 9
      screen.set_color(14, 1);
      const ChainHandOff hand_off = chain_program(name, [] {});
      start_handed_off_program(hand_off, screen);
      ::_exit(97);  // the start failed
    } catch (...) {
    }
    ::_exit(98);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

TEST_F(ChainProgramTest, ScriptStartsInPlaceWithTheScreenStateInItsEnvironment) {
  write_file("TALLYRUN.CHN", wrapped(
      "#!/bin/sh\n"
      "printf '%s|%s|%s\\n' \"$CLAIMPAD_WINDOW\" \"$CLAIMPAD_CURSOR\" \"$CLAIMPAD_ATTRIBUTE\""
      " > marker.txt\n"
      "exit 5\n"));
  EXPECT_EQ(hand_off_in_child("TALLYRUN"), 5);
  EXPECT_EQ(file_bytes("marker.txt"), "3,4,20,70|7,9|30\n");
}

TEST_F(ChainProgramTest, ExecutableStartsWithTheFileNameAsItsName) {
  // /bin/sh is itself an executable; given the commands on standard input it
  // reports the name it was started under.
  const std::filesystem::path shell = std::filesystem::canonical("/bin/sh");
  if (shell.filename() == "busybox") GTEST_SKIP() << "a multi-call shell needs its own name";
  std::ifstream in(shell, std::ios::binary);
  const std::string program{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(program.substr(0, 4), "\x7f" "ELF");
  write_file("TALLYRUN.CHN", wrapped(program));
  write_file("commands.sh",
             "printf '%s|%s\\n' \"$0\" \"$CLAIMPAD_CURSOR\" > marker.txt\n"
             "exit 6\n");
  EXPECT_EQ(hand_off_in_child("TALLYRUN", (folder_ / "commands.sh").string()), 6);
  EXPECT_EQ(file_bytes("marker.txt"), "TALLYRUN.CHN|7,9\n");
}

TEST_F(ChainProgramTest, FailedStartReturnsToTheCaller) {
  write_file("TALLYRUN.CHN", wrapped("#!/nonexistent/interpreter\n"));
  EXPECT_EQ(hand_off_in_child("TALLYRUN"), 97);
}

}  // namespace
}  // namespace claimpad
