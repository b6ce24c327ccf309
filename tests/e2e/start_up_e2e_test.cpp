// The real program in a pseudo-terminal: the title box, the end at the drive
// prompt with the terminal given back, keys split by escape sequences, a
// run-time error report, breaks, hang-ups and a terminal that is too small.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "pty_session.h"

namespace claimpad::e2e {
namespace {

constexpr int dos_black = 0, dos_blue = 1, dos_red = 4, dos_light_grey = 7, dos_white = 15;

class StartUp : public ::testing::Test {
 protected:
  // The program under test, started in the folder with the tests' environment.
  static SpawnOptions options_in(const std::string& path) {
    SpawnOptions options;
    options.binary = claimpad_binary();
    options.environment = test_environment(path);
    options.folder = path;
    return options;
  }

  std::unique_ptr<PtySession> start(int rows = 25, int columns = 80) {
    SpawnOptions options = options_in(folder.path());
    options.rows = rows;
    options.columns = columns;
    return std::make_unique<PtySession>(options);
  }

  // The first cell not in the colours of the title box and its shadow, or
  // nothing when every cell of the screen is.
  static std::string title_box_colour_fault(const PtySession& s) {
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const bool box = row >= 8 && row <= 14 && column >= 19 && column <= 52;
        const bool shadow = !box && ((column == 18 && row >= 9 && row <= 15) ||
                                     (row == 15 && column >= 18 && column <= 51));
        const int fg = box || shadow ? dos_black : dos_white;
        const int bg = box ? dos_red : shadow ? dos_black : dos_blue;
        if (s.background(row, column) != bg || s.foreground(row, column) != fg ||
            s.blink(row, column)) {
          return std::to_string(row) + "," + std::to_string(column) + ": background " +
                 std::to_string(s.background(row, column)) + ", foreground " +
                 std::to_string(s.foreground(row, column));
        }
      }
    }
    return "";
  }

  // Waits for the whole title box: its texts, its last line included, and
  // every cell in its colours.
  static void wait_for_title_box(PtySession& session) {
    ASSERT_TRUE(session.wait_for([&] {
      return session.text(9, 19, 23) == "             CLAIMPAD  " &&
             session.text(13, 19, 28) == "         DATA DRIVE  A/B/C ?" &&
             title_box_colour_fault(session).empty();
    })) << title_box_colour_fault(session) << session.dump();
  }

  static void expect_title_box_colours(const PtySession& s) {
    EXPECT_EQ(title_box_colour_fault(s), "") << s.dump();
  }

  static void expect_terminal_given_back(const PtySession& s) {
    EXPECT_EQ(terminal_given_back_faults(s), "");
    const termios before = s.modes_at_start();
    const termios after = s.modes_now();
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_TRUE(after.c_lflag & ICANON);
    EXPECT_TRUE(after.c_lflag & ECHO);
    EXPECT_TRUE(after.c_lflag & ISIG);
    EXPECT_TRUE(s.pen_is_default()) << "colours reset";
    EXPECT_TRUE(s.cursor_visible());
    const std::string& out = s.output();
    const std::size_t wrap_off = out.rfind("\x1b[?7l");
    const std::size_t wrap_on = out.rfind("\x1b[?7h");
    EXPECT_NE(wrap_on, std::string::npos);
    EXPECT_TRUE(wrap_off == std::string::npos || wrap_on > wrap_off) << "auto-wrap back on";
    for (const char* alternate : {"\x1b[?1049h", "\x1b[?1047h", "\x1b[?47h"}) {
      EXPECT_EQ(out.find(alternate), std::string::npos) << "no alternate screen";
    }
  }

  TempFolder folder;
};

TEST_F(StartUp, TitleBoxInItsColours) {
  auto session = start();
  wait_for_title_box(*session);
  EXPECT_EQ(session->text(9, 19, 23), "             CLAIMPAD  ");
  EXPECT_EQ(session->text(11, 19, 28), "            VERSION 3.21    ");
  EXPECT_EQ(session->text(13, 19, 30), "         DATA DRIVE  A/B/C ?  ");
  // Nothing but the box's lines anywhere. The credit line of row 10 (27
  // characters) and the year line of row 12 (31) are the program's own
  // texts; they stand inside their lengths from column 19.
  auto line = [](std::string_view text) {
    std::string row(80, ' ');
    row.replace(18, text.size(), text);
    return row;
  };
  for (int row = 1; row <= 25; ++row) {
    const std::string text = session->row_text(row);
    switch (row) {
      case 9: EXPECT_EQ(text, line("             CLAIMPAD  ")); break;
      case 11: EXPECT_EQ(text, line("            VERSION 3.21    ")); break;
      case 13: EXPECT_EQ(text, line("         DATA DRIVE  A/B/C ?  ")); break;
      case 10:
      case 12: {
        const std::size_t length = row == 10 ? 27 : 31;
        EXPECT_EQ(text.substr(0, 18), std::string(18, ' ')) << "row " << row;
        EXPECT_NE(text.substr(18, length), std::string(length, ' ')) << "row " << row;
        EXPECT_EQ(text.substr(18 + length), std::string(62 - length, ' ')) << "row " << row;
        break;
      }
      default: EXPECT_EQ(text, std::string(80, ' ')) << "row " << row;
    }
  }
  EXPECT_FALSE(session->cursor_visible());
  expect_title_box_colours(*session);
  EXPECT_EQ(read_file(folder.file("DRIVE.DAT")), "") << "created empty, nothing stored yet";
}

TEST_F(StartUp, EscAtTheDrivePromptEndsWithTheBoxAndTheTerminalGivenBack) {
  auto session = start();
  wait_for_title_box(*session);
  session->send("\x1b");
  ASSERT_EQ(session->wait_exit(), 0) << session->dump();
  expect_title_box_colours(*session);
  EXPECT_EQ(session->text(9, 19, 23), "             CLAIMPAD  ");
  EXPECT_EQ(session->cursor_row(), 1);
  EXPECT_EQ(session->cursor_column(), 1);
  expect_terminal_given_back(*session);
  EXPECT_EQ(read_file(folder.file("DRIVE.DAT")), "");
}

// "x" is no drive letter and the cursor key reads as 0: each is stored as
// the drive key and brings the title box back. Were the sequence taken as
// Esc and two letters, the program would end at its Esc.
TEST_F(StartUp, EscapeSequenceIsOneKeyWhetherSplitOrCoalesced) {
  for (bool coalesced : {false, true}) {
    SCOPED_TRACE(coalesced ? "one write" : "two writes");
    TempFolder own;
    SpawnOptions options = options_in(own.path());
    PtySession session(options);
    wait_for_title_box(session);
    if (coalesced) {
      session.send("x\x1b[A");
    } else {
      session.send("x");
      ASSERT_TRUE(session.wait_for_file(own.file("DRIVE.DAT"), "x"));
      session.send("\x1b[A");
    }
    ASSERT_TRUE(session.wait_for_file(own.file("DRIVE.DAT"), std::string(1, '\0')))
        << "the cursor key is stored as the drive key";
    ASSERT_TRUE(session.wait_until_waiting()) << "every byte read" << session.dump();
    EXPECT_TRUE(session.running()) << "no Esc was seen";
    EXPECT_EQ(read_file(own.file("DRIVE.DAT")), std::string(1, '\0'));
    EXPECT_EQ(session.text(13, 19, 30), "         DATA DRIVE  A/B/C ?  ");
    session.send("\x1b");
    ASSERT_EQ(session.wait_exit(), 0);
    EXPECT_EQ(read_file(own.file("DRIVE.DAT")), std::string(1, '\0')) << "Esc stores nothing";
  }
}

TEST_F(StartUp, RunTimeErrorReportInLightGreyOnBlack) {
  ASSERT_EQ(mkdir(folder.file("DRIVE.DAT").c_str(), 0700), 0);
  auto session = start();
  ASSERT_EQ(session->wait_exit(), 2) << session->dump();
  const std::string report = session->text(1, 1, 39);
  EXPECT_EQ(report.substr(0, 35), "Run-time error #21 at address 0000:") << session->dump();
  for (char digit : report.substr(35)) EXPECT_TRUE(std::isxdigit(digit) && !std::islower(digit));
  for (int column = 1; column <= 39; ++column) {
    EXPECT_EQ(session->foreground(1, column), dos_light_grey) << column;
    EXPECT_EQ(session->background(1, column), dos_black) << column;
  }
  EXPECT_EQ(session->text(1, 40, 41), std::string(41, ' '));
  EXPECT_EQ(session->cursor_row(), 1);
  EXPECT_EQ(session->cursor_column(), 40) << "right after the report";
  expect_terminal_given_back(*session);
}

// With CLAIMPAD_DEBUG set, the system's own words follow the report on
// standard error, once the terminal is given back; without it, only the
// report shows.
TEST_F(StartUp, DebugNamesTheCallThePathAndTheSystemsMessage) {
  ASSERT_EQ(mkdir(folder.file("DRIVE.DAT").c_str(), 0700), 0);
  const std::string line = "claimpad: run-time error 21: open DRIVE.DAT: Is a directory";
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug);
    SpawnOptions options = options_in(folder.path());
    if (debug) options.environment.push_back("CLAIMPAD_DEBUG=1");
    PtySession session(options);
    ASSERT_EQ(session.wait_exit(), 2) << session.dump();
    EXPECT_EQ(session.text(1, 1, 35), "Run-time error #21 at address 0000:") << session.dump();
    const std::size_t at = session.output().find(line);
    EXPECT_EQ(at != std::string::npos, debug) << session.output();
    if (at == std::string::npos) continue;
    EXPECT_GT(at, session.output().rfind("\x1b[?25h")) << "after the terminal is given back";
    expect_terminal_given_back(session);
  }
}

TEST_F(StartUp, ABreakFromTheSystemEndsTheProgramInOrder) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal_number);
    auto session = start();
    wait_for_title_box(*session);
    session->signal(signal_number);
    ASSERT_EQ(session->wait_exit(), 0) << session->dump();
    expect_title_box_colours(*session);
    expect_terminal_given_back(*session);
  }
}

TEST_F(StartUp, ABreakIsSeenEvenWhenTheLauncherBlockedTheSignals) {
  SpawnOptions options = options_in(folder.path());
  options.blocked_signals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  PtySession session(options);
  wait_for_title_box(session);
  session.signal(SIGTERM);
  ASSERT_EQ(session.wait_exit(), 0) << session.dump();
  expect_title_box_colours(session);
  expect_terminal_given_back(session);
}

TEST_F(StartUp, CtrlCIsAKeyNotASignal) {
  auto session = start();
  wait_for_title_box(*session);
  session->send("\x03");
  EXPECT_TRUE(session->wait_for_file(folder.file("DRIVE.DAT"), "\x03")) << "stored as the drive key";
  EXPECT_TRUE(session->running());
  session->send("\x1b");
  EXPECT_EQ(session->wait_exit(), 0);
}

// Every key reaches the program as its code, stored as the drive key:
// nothing is taken by the terminal for signals (Ctrl-C, Ctrl-\\, Ctrl-Z),
// flow control (Ctrl-S, Ctrl-Q) or the next literal (Ctrl-V); Backspace,
// Enter and typed characters arrive as the codes of the keyboard; a letter
// the code page lacks arrives as its base letter.
TEST_F(StartUp, EveryKeyReachesTheProgramAsItsCode) {
  struct Case {
    const char* name;
    const char* typed;
    unsigned char code;
  };
  const Case cases[] = {
      {"Ctrl-C", "\x03", 3},          {"Ctrl-S", "\x13", 19},
      {"Ctrl-Q", "\x11", 17},         {"Ctrl-Z", "\x1a", 26},
      {"Ctrl-\\", "\x1c", 28},       {"Ctrl-V", "\x16", 22},
      {"Delete key", "\x7f", 8},      {"letter", "x", 'x'},
      {"Ctrl-H", "\b", 8},            {"Enter", "\r", 13},
      {"letter", "y", 'y'},           {"line feed", "\n", 13},
      {"e acute", "\xc3\xa9", 130},   {"I acute", "\xc3\x8d", 'I'},
      {"tab", "\t", 9},               {"function key", "\x1bOP", 0},
  };
  auto session = start();
  wait_for_title_box(*session);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session->send(c.typed);
    const std::string stored(1, static_cast<char>(c.code));
    ASSERT_TRUE(session->wait_for_file(folder.file("DRIVE.DAT"), stored)) << session->dump();
    ASSERT_TRUE(session->running());
  }
  session->send("\x1b");
  EXPECT_EQ(session->wait_exit(), 0);
  expect_terminal_given_back(*session);
}

// A character the code page cannot hold reaches the program as no key at
// all: the bell rings and the prompt waits on.
TEST_F(StartUp, ACharacterThatCannotBeHeldRingsTheBellAndIsNoKey) {
  auto session = start();
  wait_for_title_box(*session);
  session->send("x");
  ASSERT_TRUE(session->wait_for_file(folder.file("DRIVE.DAT"), "x")) << session->dump();
  const std::size_t before = session->output().size();
  session->send("\xe2\x82\xac");  // the euro sign
  ASSERT_TRUE(session->wait_for(
      [&] { return session->output().find('\a', before) != std::string::npos; }))
      << "the bell";
  ASSERT_TRUE(session->wait_until_waiting());
  EXPECT_EQ(read_file(folder.file("DRIVE.DAT")), "x") << "no key reached the prompt";
  session->send("\x1b");
  EXPECT_EQ(session->wait_exit(), 0);
}

TEST_F(StartUp, SuspendGivesTheTerminalBackAndContinueDrawsItAllAgain) {
  auto session = start();
  wait_for_title_box(*session);
  EXPECT_FALSE(session->modes_now().c_lflag & ICANON) << "raw while it runs";
  session->signal(SIGTSTP);
  ASSERT_TRUE(session->wait_for([&] {
    return session->process_state() == 'T' && (session->modes_now().c_lflag & ICANON) &&
           session->cursor_visible();
  })) << "stopped, with the shell's modes and the cursor shown";
  const std::size_t before = session->output().size();
  session->signal(SIGCONT);
  // Nothing changed while it was stopped, so only a whole frame sends the
  // box again: a clear, then its text.
  EXPECT_TRUE(session->wait_for([&] {
    const std::size_t clear = session->output().find("\x1b[2J", before);
    return clear != std::string::npos &&
           session->output().find("CLAIMPAD", clear) != std::string::npos;
  })) << "everything drawn again";
  wait_for_title_box(*session);
  EXPECT_FALSE(session->modes_now().c_lflag & ICANON) << "raw again";
  expect_title_box_colours(*session);
  session->send("\x1b");
  EXPECT_EQ(session->wait_exit(), 0);
  expect_terminal_given_back(*session);
}

TEST_F(StartUp, ASmallTerminalShowsANoticeUntilItIsEnlarged) {
  auto session = start(20, 70);
  ASSERT_TRUE(session->wait_for(
      [&] { return session->row_text(1).find("too small") != std::string::npos; }))
      << session->dump();
  ASSERT_TRUE(session->wait_until_waiting());
  const std::size_t before = session->output().size();
  session->send("x");  // typed while the notice shows: dropped with the bell
  ASSERT_TRUE(session->wait_for(
      [&] { return session->output().find('\a', before) != std::string::npos; }))
      << "the bell";
  ASSERT_TRUE(session->wait_until_waiting());
  EXPECT_EQ(read_file(folder.file("DRIVE.DAT")), "") << "no key is taken while too small";
  session->resize(30, 100);
  wait_for_title_box(*session);
  ASSERT_TRUE(session->wait_until_waiting());
  EXPECT_EQ(read_file(folder.file("DRIVE.DAT")), "") << "nor once the window fits";
  session->send("y");
  EXPECT_TRUE(session->wait_for_file(folder.file("DRIVE.DAT"), "y")) << "the prompt still waits";
  for (int column = 81; column <= 100; ++column) {
    EXPECT_EQ(session->background(5, column), -1) << "beyond 80 columns stays clear";
  }
  EXPECT_EQ(session->row_text(26), std::string(100, ' '));
  EXPECT_EQ(session->background(5, 80), dos_blue);
  session->send("\x1b");
  EXPECT_EQ(session->wait_exit(), 0);
}

// Ctrl-C keeps its meaning behind the notice: the program ends in order.
TEST_F(StartUp, CtrlCWhileTheNoticeShowsEndsTheProgram) {
  auto session = start(20, 70);
  ASSERT_TRUE(session->wait_for(
      [&] { return session->row_text(1).find("too small") != std::string::npos; }))
      << session->dump();
  session->send("\x03");
  EXPECT_EQ(session->wait_exit(), 0);
  EXPECT_EQ(read_file(folder.file("DRIVE.DAT")), "") << "the Ctrl-C was no key";
  expect_terminal_given_back(*session);
}

// On a terminal larger than 80x25 each screen, whole or drawn over the one
// before, leaves every cell beyond the frame blank in the default colours.
TEST_F(StartUp, OnALargerTerminalTheCellsBeyondTheFrameStayClear) {
  auto session = start(30, 100);
  // The first cell beyond the frame that is not blank in the default
  // colours, or nothing.
  auto fault_beyond = [&]() -> std::string {
    for (int row = 1; row <= 30; ++row) {
      for (int column = row <= 25 ? 81 : 1; column <= 100; ++column) {
        if (session->text(row, column, 1) != " " || session->background(row, column) != -1 ||
            session->foreground(row, column) != -1) {
          return std::to_string(row) + "," + std::to_string(column);
        }
      }
    }
    return "";
  };
  wait_for_title_box(*session);
  EXPECT_EQ(fault_beyond(), "") << "title box" << session->dump();
  session->send("C");
  ASSERT_TRUE(session->wait_for([&] {
    return session->text(24, 55, 19) == "NUMBER OF FILES:  0" &&
           session->background(8, 28) == dos_red && session->background(20, 3) == dos_blue &&
           fault_beyond().empty();
  })) << "main menu " << fault_beyond() << session->dump();
  session->send("S");
  ASSERT_TRUE(session->wait_for([&] {
    return session->text(24, 20, 12) == "ENTER FILE #" &&
           session->text(1, 1, 4) == "FILE" && fault_beyond().empty();
  })) << "search list " << fault_beyond() << session->dump();
  session->send("\r");
  ASSERT_TRUE(session->wait_for_text(24, 20, "L/LIST MORE FILES")) << session->dump();
  session->send("mq");
  ASSERT_EQ(session->wait_exit(), 0) << session->dump();
  EXPECT_EQ(fault_beyond(), "") << "the end" << session->dump();
}

// A terminal that gets too small while the program runs shows the notice and
// drops the keys typed meanwhile, each with the bell; once it fits again all
// is drawn again and the same prompt waits.
TEST_F(StartUp, ATerminalThatShrinksLaterShowsTheNoticeAndDropsTheKeys) {
  struct Size {
    int rows, columns;
  };
  for (Size small : {Size{24, 80}, Size{25, 79}}) {
    SCOPED_TRACE(std::to_string(small.rows) + "x" + std::to_string(small.columns));
    TempFolder own;
    SpawnOptions options = options_in(own.path());
    PtySession session(options);
    wait_for_title_box(session);
    session.resize(small.rows, small.columns);
    ASSERT_TRUE(session.wait_for(
        [&] { return session.row_text(1).find("too small") != std::string::npos; }))
        << session.dump();
    const std::size_t before = session.output().size();
    session.send("x");
    ASSERT_TRUE(session.wait_for(
        [&] { return session.output().find('\a', before) != std::string::npos; }))
        << "the bell";
    ASSERT_TRUE(session.wait_until_waiting());
    EXPECT_EQ(read_file(own.file("DRIVE.DAT")), "") << "no key is taken while too small";
    session.resize(25, 80);
    wait_for_title_box(session);
    expect_title_box_colours(session);
    ASSERT_TRUE(session.wait_until_waiting());
    EXPECT_EQ(read_file(own.file("DRIVE.DAT")), "") << "nor once the window fits";
    session.send("x");
    EXPECT_TRUE(session.wait_for_file(own.file("DRIVE.DAT"), "x"));
    session.send("\x1b");
    EXPECT_EQ(session.wait_exit(), 0);
    expect_terminal_given_back(session);
  }
}

// A closed terminal window: the program ends at once and in order, whether
// it learns of it by SIGHUP (its controlling terminal) or only by its reads
// (end of input), also while the notice of a small terminal shows. It must
// not spin on the dead terminal on the way out.
TEST_F(StartUp, AHangUpEndsTheProgramAtOnceWithoutSpinning) {
  struct Case {
    const char* name;
    bool controlling_terminal;
    int rows, columns;
  };
  const Case cases[] = {
      {"SIGHUP at the drive prompt", true, 25, 80},
      {"end of input at the drive prompt", false, 25, 80},
      {"end of input while the notice shows", false, 20, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder own;
    SpawnOptions options = options_in(own.path());
    options.controlling_terminal = c.controlling_terminal;
    options.rows = c.rows;
    options.columns = c.columns;
    PtySession session(options);
    if (c.rows == 25) {
      wait_for_title_box(session);
    } else {
      ASSERT_TRUE(session.wait_for(
          [&] { return session.row_text(1).find("too small") != std::string::npos; }))
          << session.dump();
    }
    session.hang_up();
    ASSERT_EQ(session.wait_exit(5000), 0) << "ended in order, at once";
    ASSERT_TRUE(session.cpu_seconds().has_value());
    EXPECT_LT(*session.cpu_seconds(), 0.5) << "no spinning on the dead terminal";
    EXPECT_EQ(read_file(own.file("DRIVE.DAT")), "") << "nothing was taken as a key";
  }
}

// The program reads an Esc and is held up (stopped here) before its escape
// wait has run out; the rest of a cursor key comes meanwhile. When it runs
// on, the bytes were all there at once: one key of code 0, not an Esc.
// An attempt in which the program did not read the Esc alone, or was not
// stopped well within the escape wait, proves nothing and is made again.
TEST_F(StartUp, AnEscapeSequenceReadLateIsStillOneKey) {
  using Clock = std::chrono::steady_clock;
  int conclusive = 0;
  for (int attempt = 0; attempt < 6 && conclusive == 0; ++attempt) {
    TempFolder own;
    SpawnOptions options = options_in(own.path());
    PtySession session(options);
    wait_for_title_box(session);
    const Clock::time_point sent = Clock::now();
    session.send("\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    session.signal(SIGSTOP);
    const auto stop_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
    ASSERT_TRUE(session.wait_for([&] { return session.process_state() == 'T'; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (stop_ms >= 25 || session.unread_input() != 0) continue;
    ++conclusive;
    session.send("[A");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    session.signal(SIGCONT);
    ASSERT_TRUE(session.wait_for([&] {
      return read_file(own.file("DRIVE.DAT")) == std::string(1, '\0') || !session.running();
    }));
    ASSERT_TRUE(session.running()) << "the cursor key was taken apart" << session.dump();
    ASSERT_TRUE(session.wait_until_waiting()) << "every byte read" << session.dump();
    EXPECT_TRUE(session.running());
    session.send("\x1b");
    ASSERT_EQ(session.wait_exit(), 0);
    EXPECT_EQ(read_file(own.file("DRIVE.DAT")), std::string(1, '\0'));
  }
  if (conclusive == 0) GTEST_SKIP() << "no attempt was quick enough to tell";
}

}  // namespace
}  // namespace claimpad::e2e
