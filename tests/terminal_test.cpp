// The real terminal on a pseudo-terminal of the test's own: a Ctrl-C that
// waits or comes while the text screen draws ends the draw, whichever way it
// reaches the program, and the keys around it keep their order.
#include "console/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <string_view>

#include "console/text_screen.h"
#include "core/failure.h"

namespace claimpad {
namespace {

class TerminalTest : public ::testing::Test {
 protected:
  TerminalTest() {
    leader_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (leader_ < 0 || grantpt(leader_) != 0 || unlockpt(leader_) != 0) std::abort();
    follower_ = open(ptsname(leader_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (follower_ < 0) std::abort();
    const struct winsize size {25, 80, 0, 0};
    ioctl(leader_, TIOCSWINSZ, &size);
  }
  ~TerminalTest() override {
    close(follower_);
    close(leader_);
  }

  // Types bytes and waits until the terminal has them for the program.
  void type(std::string_view bytes) {
    ASSERT_EQ(write(leader_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    struct pollfd ready {follower_, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 5000), 1) << "the typed bytes never arrived";
  }

  int leader_ = -1, follower_ = -1;
};

TEST_F(TerminalTest, ACtrlCWaitingWhenADrawStartsEndsItBeforeTheFirstCharacter) {
  Terminal terminal(follower_, follower_);
  TextScreen screen(terminal);
  type("\x03");
  EXPECT_THROW(screen.print_text("drawn"), ProgramEnd);
  EXPECT_EQ(screen.cell(1, 1).character, ' ') << "nothing was printed";
}

TEST_F(TerminalTest, ACtrlCThatComesWhileADrawGoesOnEndsIt) {
  Terminal terminal(follower_, follower_);
  TextScreen screen(terminal);
  screen.print_text("before");
  type("\x03");
  // The draw goes on until it sees the Ctrl-C; the limit only keeps a
  // fault from hanging the test.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < give_up) {
    try {
      screen.put_char('x');
    } catch (const ProgramEnd&) {
      ended = true;
    }
  }
  EXPECT_TRUE(ended);
}

TEST_F(TerminalTest, ACtrlCBehindAnotherKeyIsAKeyInItsTurn) {
  Terminal terminal(follower_, follower_);
  TextScreen screen(terminal);
  type("x\x03y");
  screen.print_text("drawn");
  EXPECT_EQ(screen.read_key(), 'x');
  EXPECT_EQ(screen.read_key(), 3);
  EXPECT_EQ(screen.read_key(), 'y');
}

}  // namespace
}  // namespace claimpad
