// The terminals people run the program in: xterm, tmux and the Linux
// console, each in a UTF-8 and in the C locale. The program speaks the same
// few ECMA-48 sequences to all of them; the locale decides whether code page
// 437 goes out as UTF-8 or as ASCII look-alikes.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "pty_session.h"

namespace claimpad::e2e {
namespace {

constexpr int dos_black = 0, dos_blue = 1, dos_red = 4, dos_white = 15;

// One case: the environment the program gets and the look expected of it. `rule` must agree with
// `locale`, since the test also takes "=" as the sign that only ASCII may go out.
struct TerminalKind {
  const char* term;
  const char* locale;
  const char* rule;  // how the search list's double line shows
};

class TerminalKinds : public ::testing::TestWithParam<TerminalKind> {};

TEST_P(TerminalKinds, MenuAndSearchListDrawExactlyAndTheTerminalComesBack) {
  const TerminalKind& kind = GetParam();
  // Declared before the session, so it is destroyed after it and the program's folder outlasts the
  // session object.
  TempFolder folder;
  // LC_ALL outranks LANG and the single LC_ categories, so the case's locale decides.
  std::vector<std::string> environment = {std::string("TERM=") + kind.term,
                                          std::string("LANG=") + kind.locale,
                                          std::string("LC_ALL=") + kind.locale,
                                          "PATH=/usr/bin:/bin", "HOME=" + folder.path()};
  SpawnOptions options;
  options.binary = claimpad_binary();
  options.environment = environment;
  options.folder = folder.path();
  PtySession session(options);
  ASSERT_TRUE(session.wait_for_text(13, 19, "         DATA DRIVE  A/B/C ?")) << session.dump();
  session.send("C");
  // Output arrives in pieces, so the wait covers colours as well as texts; checking after the
  // texts alone could meet a half-drawn menu. The title's 21 leading blanks from column 7 put its
  // first letter in column 28, the cell checked below.
  ASSERT_TRUE(session.wait_for([&] {
    return session.text(24, 55, 19) == "NUMBER OF FILES:  0" &&
           session.text(8, 7, 66) ==
               "                     MEDICAL BILLING TRACKER                      " &&
           session.background(12, 6) == dos_black && session.background(24, 55) == dos_blue;
  })) << session.dump();
  EXPECT_EQ(session.foreground(8, 28), dos_black);
  EXPECT_EQ(session.background(8, 28), dos_red);
  EXPECT_EQ(session.background(12, 6), dos_black) << "the shadow";
  EXPECT_EQ(session.foreground(24, 55), dos_white);
  EXPECT_EQ(session.background(24, 55), dos_blue);

  session.send("S");
  std::string rule;
  // Appended as a string because U+2550 takes three bytes in UTF-8. The 73 signs and 7 blanks fill
  // all 80 columns of row 2.
  for (int i = 0; i < 73; ++i) rule += kind.rule;
  ASSERT_TRUE(session.wait_for_texts({{24, 20, "ENTER FILE #"}, {2, 1, rule + "       "}}))
      << session.dump();
  session.send("\r");
  ASSERT_TRUE(session.wait_for_text(24, 20, "L/LIST MORE FILES")) << session.dump();
  session.send("m");
  ASSERT_TRUE(session.wait_for_text(8, 28, "MEDICAL BILLING TRACKER")) << session.dump();
  session.send("q");
  ASSERT_EQ(session.wait_exit(), 0) << session.dump();
  EXPECT_EQ(terminal_given_back_faults(session), "");
  if (std::string(kind.rule) == "=") {
    // The bytes are read as unsigned: where char is signed, 0xE2 would be -30 and pass the
    // comparison.
    for (unsigned char byte : session.output()) {
      ASSERT_LT(byte, 0x80) << "only ASCII goes out in the C locale";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Everywhere, TerminalKinds,
    ::testing::Values(TerminalKind{"xterm", "C.UTF-8", "\u2550"}, TerminalKind{"xterm", "C", "="},
                      TerminalKind{"tmux-256color", "C.UTF-8", "\u2550"},
                      TerminalKind{"tmux-256color", "C", "="},
                      TerminalKind{"linux", "C.UTF-8", "\u2550"}, TerminalKind{"linux", "C", "="}),
    [](const ::testing::TestParamInfo<TerminalKind>& info) {
      // GoogleTest allows only letters, digits and underscores here, and each name must be unique:
      // "tmux-256color" with "C.UTF-8" becomes "tmux_256color_C_UTF_8".
      std::string name = std::string(info.param.term) + "_" + info.param.locale;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace claimpad::e2e
