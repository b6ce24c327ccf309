// The main of every test program: GoogleTest's, with a listener that names
// each test that skipped and why, on standard output and in the file that
// CLAIMPAD_SKIP_LOG names, one line each. The test command counts and lists
// those lines, so a test that did not run never passes unseen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

class SkipLog : public ::testing::EmptyTestEventListener {
 public:
  explicit SkipLog(const char* path) : path_(path != nullptr ? path : "") {}

  void OnTestProgramStart(const ::testing::UnitTest&) override {
    // A run of the program says afresh what it skipped.
    if (!path_.empty()) std::ofstream(path_, std::ios::trunc);
  }

  void OnTestEnd(const ::testing::TestInfo& test) override {
    const ::testing::TestResult& result = *test.result();
    if (!result.Skipped()) return;
    std::string line = std::string(test.test_suite_name()) + "." + test.name() + ": " +
                       reason_of(result);
    std::printf("SKIPPED %s\n", line.c_str());
    std::fflush(stdout);
    if (!path_.empty()) std::ofstream(path_, std::ios::app) << line << "\n";
  }

 private:
  // The message given to GTEST_SKIP, on one line.
  static std::string reason_of(const ::testing::TestResult& result) {
    std::string reason;
    for (int i = 0; i < result.total_part_count(); ++i) {
      const ::testing::TestPartResult& part = result.GetTestPartResult(i);
      if (part.skipped()) reason = part.message();
    }
    const std::string mark = "Skipped\n";
    if (reason.starts_with(mark)) reason.erase(0, mark.size());
    if (reason.empty() || reason == "Skipped") reason = "no reason given";
    for (char& c : reason) {
      if (c == '\n') c = ' ';
    }
    return reason;
  }

  std::string path_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(
      new SkipLog(std::getenv("CLAIMPAD_SKIP_LOG")));
  return RUN_ALL_TESTS();
}
