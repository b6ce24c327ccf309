// claimpad-wrap as a user runs it: the file it writes (header, mode 0700
// whatever the umask, a fresh file renamed into place), what it does with a
// link at the output's path, and what it refuses. The file it makes must
// pass the hand-off's own checks.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "console/chain_program.h"
#include "core/failure.h"
#include "support/temporary_folder.h"

namespace claimpad {
namespace {

struct WrapRun {
  int exit_code = -1;
  std::string errors;  // what it wrote on standard error
};

class ClaimpadWrapTest : public ::testing::Test {
 protected:
  ClaimpadWrapTest() : folder_(testing::make_temporary_folder("wrap")) {}
  ~ClaimpadWrapTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Runs the tool on `arguments` under `umask_bits`, as a shell would.
  WrapRun wrap(const std::vector<std::string>& arguments, mode_t umask_bits = 022) {
    const std::filesystem::path errors = folder_ / "wrap.errors";
    const pid_t child = ::fork();
    if (child < 0) return {};
    if (child == 0) {
      ::umask(umask_bits);
      const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0 || ::dup2(err, 2) < 0) ::_exit(126);
      std::vector<char*> argv;
      std::string binary = CLAIMPAD_WRAP_BINARY;
      argv.push_back(binary.data());
      std::vector<std::string> copies = arguments;
      for (std::string& argument : copies) argv.push_back(argument.data());
      argv.push_back(nullptr);
      ::execv(binary.c_str(), argv.data());
      ::_exit(127);
    }
    WrapRun run;
    int status = 0;
    if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
      run.exit_code = WEXITSTATUS(status);
    }
    run.errors = testing::read_file_bytes(errors);
    std::filesystem::remove(errors);
    return run;
  }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }

  // The names in the folder, so a test sees a temporary file left behind.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }

  std::filesystem::path folder_;
};

const std::string script = "#!/bin/sh\necho report\n";

std::string wrapped(const std::string& program) {
  const std::vector<unsigned char> bytes(program.begin(), program.end());
  const auto header = make_chain_header(bytes);
  return std::string(header.begin(), header.end()) + program;
}

mode_t mode_of(const std::string& file) {
  struct stat info {};
  return ::lstat(file.c_str(), &info) == 0 ? info.st_mode : 0;
}

TEST_F(ClaimpadWrapTest, OutputIsTheWrappedProgramOwnerOnlyWhateverTheUmask) {
  testing::write_file_bytes(path("tallyrun"), script);
  for (mode_t mask : {0000, 0022, 0077, 0777}) {
    SCOPED_TRACE(mask);
    const WrapRun run = wrap({path("tallyrun"), path("TALLYRUN.CHN")}, mask);
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(testing::read_file_bytes(path("TALLYRUN.CHN")), wrapped(script));
    EXPECT_TRUE(S_ISREG(mode_of(path("TALLYRUN.CHN"))));
    EXPECT_EQ(mode_of(path("TALLYRUN.CHN")) & 07777, 0700u);
    EXPECT_EQ(names(), (std::set<std::string>{"TALLYRUN.CHN", "tallyrun"}))
        << "no temporary file is left";
  }
}

// An old output that others could change is not written into: the new one
// is a file of its own, 0700, and a reader that had the old one open keeps
// reading the old bytes.
TEST_F(ClaimpadWrapTest, AnOldOutputIsReplacedNotWrittenInto) {
  testing::write_file_bytes(path("tallyrun"), script);
  testing::write_file_bytes(path("TALLYRUN.CHN"), "old bytes");
  ASSERT_EQ(::chmod(path("TALLYRUN.CHN").c_str(), 0666), 0);
  const int old_reader = ::open(path("TALLYRUN.CHN").c_str(), O_RDONLY);
  ASSERT_GE(old_reader, 0);
  const WrapRun run = wrap({path("tallyrun"), path("TALLYRUN.CHN")}, 0);
  ASSERT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_EQ(mode_of(path("TALLYRUN.CHN")) & 07777, 0700u);
  EXPECT_EQ(testing::read_file_bytes(path("TALLYRUN.CHN")), wrapped(script));
  char old[16] = {};
  EXPECT_EQ(::pread(old_reader, old, sizeof old, 0), 9);
  EXPECT_EQ(std::string(old), "old bytes");
  ::close(old_reader);
}

// A link at the output's path is replaced by the new file; what it pointed
// to is neither written nor created.
TEST_F(ClaimpadWrapTest, ALinkAtTheOutputIsReplacedAndItsTargetLeftAlone) {
  testing::write_file_bytes(path("tallyrun"), script);
  const std::filesystem::path elsewhere = testing::make_temporary_folder("wrap-victim");
  testing::write_file_bytes(elsewhere / "victim", "Zvictim");
  const struct {
    const char* what;
    std::filesystem::path target;
  } cases[] = {
      {"link to a file", elsewhere / "victim"},
      {"link to nothing", elsewhere / "missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path("TALLYRUN.CHN"));
    std::filesystem::create_symlink(c.target, path("TALLYRUN.CHN"));
    const WrapRun run = wrap({path("tallyrun"), path("TALLYRUN.CHN")});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_TRUE(S_ISREG(mode_of(path("TALLYRUN.CHN")))) << "the link itself was replaced";
    EXPECT_EQ(testing::read_file_bytes(path("TALLYRUN.CHN")), wrapped(script));
  }
  EXPECT_EQ(testing::read_file_bytes(elsewhere / "victim"), "Zvictim");
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "missing")) << "nothing made through a link";
  std::filesystem::remove_all(elsewhere);
}

// What the tool writes under any umask is what the hand-off trusts.
TEST_F(ClaimpadWrapTest, TheHandOffTakesWhatItWrote) {
  testing::write_file_bytes(path("tallyrun"), script);
  ASSERT_EQ(wrap({path("tallyrun"), path("TALLYRUN.CHN")}, 0).exit_code, 0);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder_);
  try {
    const ChainHandOff hand_off = chain_program("TALLYRUN", [] {});
    ::close(hand_off.program_fd);
  } catch (const RunTimeError& error) {
    ADD_FAILURE() << error.number << " " << describe_cause(error.cause);
  }
  std::filesystem::current_path(previous);
}

TEST_F(ClaimpadWrapTest, RefusalsWriteNothing) {
  testing::write_file_bytes(path("text"), "echo report\n");
  testing::write_file_bytes(path("tallyrun"), script);
  // A program over the limit, sparse so that it costs no disk.
  testing::write_file_bytes(path("huge"), "#!/bin/sh\n");
  ASSERT_EQ(::truncate(path("huge").c_str(), chain_program_limit + 1), 0);
  std::filesystem::create_directory(path("FOLDER.CHN"));
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    int exit_code;
    const char* says;
  } cases[] = {
      {"no program", {path("missing"), path("OUT.CHN")}, 1, "cannot read"},
      {"neither executable nor script", {path("text"), path("OUT.CHN")}, 1,
       "neither an executable nor"},
      {"over 64 MiB", {path("huge"), path("OUT.CHN")}, 1, "too large (64 MiB at most)"},
      {"output folder missing", {path("tallyrun"), path("none/OUT.CHN")}, 1, "cannot write"},
      {"output is a folder", {path("tallyrun"), path("FOLDER.CHN")}, 1, "cannot write"},
      {"one argument", {path("tallyrun")}, 2, "Usage"},
  };
  const std::set<std::string> before = names();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WrapRun run = wrap(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    EXPECT_EQ(names(), before) << "nothing is written, no temporary file left";
    EXPECT_TRUE(std::filesystem::is_empty(path("FOLDER.CHN")));
  }
}

}  // namespace
}  // namespace claimpad
