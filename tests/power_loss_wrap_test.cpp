// claimpad-wrap's output after any power loss: the tool runs as a user runs
// it, with its file calls logged by a preloaded library, and every state
// that log allows (docs/power-loss-model.md) leaves the program file as it
// was or as the tool wrote it; once the tool has said it is done, the new
// one stands, and the hand-off loads it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/chain_program.h"
#include "core/failure.h"
#include "support/power_loss_check.h"
#include "support/preload_log.h"
#include "support/temporary_folder.h"

namespace claimpad::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* output_name = "TALLYRUN.CHN";

class PowerLossWrapTest : public ::testing::Test {
 protected:
  ~PowerLossWrapTest() override {
    std::error_code ignored;
    fs::remove_all(work, ignored);
  }
  void SetUp() override {
    fs::create_directory(root);
    fs::create_directory(scratch);
  }

  // Runs the tool to wrap `program` into the output, logging its calls into
  // `log` when given; its exit code.
  int wrap(const std::string& program, const std::optional<fs::path>& log) {
    const fs::path source = work / "program";
    write_file_bytes(source, program);
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
      const int err = ::open((work / "errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0 || ::dup2(err, 2) < 0) ::_exit(126);
      if (log) {
        ::setenv("LD_PRELOAD", recording_preload_library, 1);
        ::setenv("CLAIMPAD_DISK_LOG", log->c_str(), 1);
        // Under the sanitizers their runtime need not come first for this.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string options =
            std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
        ::setenv("ASAN_OPTIONS", options.c_str(), 1);
      }
      std::string binary = CLAIMPAD_WRAP_BINARY;
      std::string from = source.string();
      std::string to = (root / output_name).string();
      char* argv[] = {binary.data(), from.data(), to.data(), nullptr};
      ::execv(binary.c_str(), argv);
      ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  fs::path work = power_loss_folder();
  fs::path root = work / "output";
  fs::path scratch = work / "state";
};

// What the hand-off loads from the folder: the program bytes, or nothing
// when it refuses the file.
std::optional<std::string> handed_off(const fs::path& folder) {
  const std::string where = folder.string();
  try {
    const ChainHandOff hand_off = chain_program(output_name, [] {}, {&where, 1});
    std::string bytes;
    char block[4096];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(hand_off.program_fd, block, sizeof block, at);
      if (n <= 0) break;
      bytes.append(block, static_cast<std::size_t>(n));
      at += n;
    }
    ::close(hand_off.program_fd);
    return bytes;
  } catch (const RunTimeError&) {
    return std::nullopt;
  }
}

TEST_F(PowerLossWrapTest, TheProgramFileIsAsItWasOrAsTheToolWroteIt) {
  const std::string new_program = "#!/bin/sh\necho the new report program\n";
  const struct {
    const char* action;
    std::optional<std::string> older;  // the program wrapped there before
  } cases[] = {
      {"the first TALLYRUN.CHN", std::nullopt},
      {"TALLYRUN.CHN made again over an older one", "#!/bin/sh\necho the old one\n"},
      {"TALLYRUN.CHN of a program of 9000 bytes over an older one",
       "#!/bin/sh\n" + std::string(9000, '#') + "\n"},
  };
  for (const auto& wrap_case : cases) {
    SCOPED_TRACE(wrap_case.action);
    for (const fs::directory_entry& entry : fs::directory_iterator(root)) fs::remove_all(entry);
    std::optional<std::string> old_program;
    if (wrap_case.older) {
      ASSERT_EQ(wrap(*wrap_case.older, std::nullopt), 0) << read_file_bytes(work / "errors");
      old_program = wrap_case.older;
    }
    const std::string program = wrap_case.older && wrap_case.older->size() > 1000
                                    ? *wrap_case.older + "echo new\n"
                                    : new_program;
    const DiskImage before = read_image(root);
    const fs::path log_path = work / "calls.log";
    fs::remove(log_path);
    ASSERT_EQ(wrap(program, log_path), 0) << read_file_bytes(work / "errors");
    const DiskImage after = read_image(root);
    DiskLog log;
    {
      DiskRecorder recorder(root);
      ASSERT_TRUE(read_preload_log(log_path.string(), recorder)) << "the log is not whole";
      log = recorder.log();
    }
    ASSERT_FALSE(log.empty()) << "nothing was logged: is the library preloaded?";
    ASSERT_EQ(difference(everything_kept(before, log), after), "")
        << "the log does not tell what the tool did";

    const PowerLossJudge judge = [&](const fs::path& state, const DiskImage& image,
                                     bool done) -> std::string {
      if (done && image != after) {
        return "the tool said it was done, yet the disk holds: " + difference(image, after);
      }
      const auto found = image.entries.find(output_name);
      const std::optional<std::string> bytes =
          found == image.entries.end() ? std::nullopt : found->second;
      if (bytes != after.entries.at(output_name) &&
          (done || bytes != (before.entries.count(output_name) ? before.entries.at(output_name)
                                                               : std::nullopt))) {
        return std::string(output_name) + " is neither as it was nor as the tool wrote it";
      }
      // The next start of the report program: the hand-off loads the
      // program that was there or the new one (and refuses none that was).
      const std::optional<std::string> loaded = handed_off(state);
      if (loaded == program || (!done && loaded == old_program)) return {};
      return "the hand-off " + std::string(loaded ? "loads another program" : "refuses the file");
    };
    expect_no_failures(explore(wrap_case.action, before, log, scratch, judge));
  }
}

}  // namespace
}  // namespace claimpad::testing
