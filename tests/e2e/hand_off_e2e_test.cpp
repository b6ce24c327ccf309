// The report key in the real program when the program file is refused: the
// failure report on the screen, the terminal given back, and then, without
// any debug setting, one line on standard error that says why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "pty_session.h"

namespace claimpad::e2e {
namespace {

struct RefusalCase {
  const char* what;
  mode_t file_mode;
  mode_t folder_mode;
  const char* line;  // on standard error
};

TEST(HandOff, ARefusedProgramFileEndsWithTheReportAndTellsWhy) {
  const RefusalCase cases[] = {
      {"file anyone may change", 0666, 0700,
       "claimpad: run-time error 16: TALLYRUN.CHN: may be changed by group or others (mode "
       "0666)"},
      {"folder anyone may write to", 0700, 0777,
       "claimpad: run-time error 16: TALLYRUN.CHN: lies in the folder ., which anyone may "
       "write to (mode 0777, no sticky bit)"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    {
      std::ofstream script(folder.file("tallyrun"));
      script << "#!/bin/sh\ntouch ran\n";
    }
    const std::string wrap = claimpad_wrap_binary() + " " + folder.file("tallyrun") + " " +
                             folder.file("TALLYRUN.CHN");
    ASSERT_EQ(std::system(wrap.c_str()), 0) << wrap;
    ASSERT_EQ(::chmod(folder.file("TALLYRUN.CHN").c_str(), c.file_mode), 0);

    SpawnOptions options;
    options.binary = claimpad_binary();
    options.environment = test_environment(folder.path());
    options.folder = folder.path();
    PtySession session(options);
    ASSERT_TRUE(session.wait_for_text(13, 19, "         DATA DRIVE  A/B/C ?")) << session.dump();
    session.send("C");
    ASSERT_TRUE(session.wait_for_text(24, 55, "NUMBER OF FILES:  0")) << session.dump();
    ASSERT_TRUE(session.wait_until_waiting()) << "the menu waits for a key" << session.dump();
    // Only now, so the drive folder C is made owner-only as usual.
    ASSERT_EQ(::chmod(folder.path().c_str(), c.folder_mode), 0);
    session.send("R");
    const std::optional<int> exit_code = session.wait_exit();
    ASSERT_EQ(::chmod(folder.path().c_str(), 0700), 0);
    ASSERT_EQ(exit_code, 2) << session.dump();

    // The line follows the report where it ends, so the screen may have
    // scrolled by then: both are looked for in what the program wrote.
    const std::string& out = session.output();
    const std::size_t report = out.find("Run-time error #16 at address 0000:0610");
    const std::size_t at = out.find(c.line);
    ASSERT_NE(report, std::string::npos) << session.dump();
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_GT(at, report);
    EXPECT_GT(at, out.rfind("\x1b[?25h")) << "after the terminal is given back";
    EXPECT_FALSE(read_file(folder.file("ran")).has_value()) << "the program did not run";
    EXPECT_EQ(terminal_given_back_faults(session), "");
  }
}

}  // namespace
}  // namespace claimpad::e2e
