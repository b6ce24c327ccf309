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

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <span>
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

// A draw asks the keyboard for a Ctrl-C at most once a millisecond of the
// terminal's clock, however many characters it draws in it, and again with
// the first character drawn once a millisecond has passed since the last
// time it asked. Each step sets the clock, may type a Ctrl-C, and draws.
TEST_F(TerminalTest, ADrawLooksForACtrlCAtMostOnceAMillisecondAndAtLeastThat) {
  const struct Step {
    std::int64_t at_us;
    bool type_ctrl_c;
    bool ends;
  } asked_at_the_start[] = {
      {0, false, false},  // the first draw asks: nothing waits
      {1, true, false},   {500, false, false}, {999, false, false},
      {1000, false, true},
  },
    asked_later[] = {
      {0, false, false},     {700, false, false},  // not asked at 700
      {1500, false, false},                        // asked: nothing waits
      {1600, true, false},   {2499, false, false},
      {2500, false, true},
  };
  for (const auto& steps : {std::span<const Step>(asked_at_the_start),
                            std::span<const Step>(asked_later)}) {
    std::int64_t now_us = 7'000'000;
    Terminal terminal(follower_, follower_, [&now_us] { return now_us; });
    TextScreen screen(terminal);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.at_us);
      now_us = 7'000'000 + step.at_us;
      if (step.type_ctrl_c) type("\x03");
      bool ended = false;
      try {
        screen.print_text("forty characters drawn in the same time.");
      } catch (const ProgramEnd&) {
        ended = true;
      }
      EXPECT_EQ(ended, step.ends);
    }
  }
}

// Everything the program has sent to the terminal so far.
std::string sent_by(int leader) {
  std::string bytes;
  char buffer[4096];
  struct pollfd ready {leader, POLLIN, 0};
  while (poll(&ready, 1, 50) == 1) {
    const ssize_t n = read(leader, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

class HiddenScreenTest : public TerminalTest {
 protected:
  void set_size(unsigned short rows, unsigned short columns) {
    const struct winsize size {rows, columns, 0, 0};
    ioctl(leader_, TIOCSWINSZ, &size);
  }
};

// While the notice hides the screen, every key is dropped with the bell;
// once the window fits, the same read waits on and takes the next key.
TEST_F(HiddenScreenTest, KeysWhileTheNoticeShowsAreDroppedWithTheBell) {
  set_size(20, 70);
  Terminal terminal(follower_, follower_);
  TextScreen screen(terminal);
  screen.print_text("QUESTION");
  type("y\x1b[A");  // a letter and a cursor key
  std::thread enlarge([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    set_size(25, 80);
    kill(getpid(), SIGWINCH);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const char key = 'z';
    [[maybe_unused]] ssize_t ignored = write(leader_, &key, 1);
  });
  const KeyPress key = screen.read_key();
  enlarge.join();
  EXPECT_EQ(key, 'z') << "neither y nor the cursor key reached the program";
  const std::string sent = sent_by(leader_);
  EXPECT_NE(sent.find("too small"), std::string::npos);
  const std::size_t notice = sent.find("too small");
  EXPECT_EQ(std::count(sent.begin() + static_cast<std::ptrdiff_t>(notice), sent.end(), '\a'), 2)
      << "one bell for each key";
  EXPECT_NE(sent.find("QUESTION", notice), std::string::npos) << "the screen came back";
}

TEST_F(HiddenScreenTest, CtrlCWhileTheNoticeShowsEndsTheProgram) {
  set_size(20, 70);
  Terminal terminal(follower_, follower_);
  TextScreen screen(terminal);
  type("\x03");
  EXPECT_THROW(screen.read_key(), ProgramEnd);
}

}  // namespace
}  // namespace claimpad
