#include "console/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "console/cp437.h"
#include "console/key_decoder.h"
#include "core/failure.h"

namespace claimpad {

// ---------------------------------------------------------------------------
// Signals. The handlers only set flags and wake the key wait through a pipe,
// which is read only when a handler has written to it; the emergency restore
// is for the fatal signals and the exit of a process that never came back
// through restore().

namespace {

volatile std::sig_atomic_t break_flag = 0;
volatile std::sig_atomic_t break_count = 0;
volatile std::sig_atomic_t resize_pending = 0;
volatile std::sig_atomic_t continue_pending = 0;
volatile std::sig_atomic_t stop_pending = 0;
volatile std::sig_atomic_t wake_pending = 0;
int wake_pipe[2] = {-1, -1};

struct termios emergency_modes {};
volatile std::sig_atomic_t emergency_armed = 0;
int emergency_in_fd = 0, emergency_out_fd = 1;
// restore_bytes(nullptr) as a constant, since a signal handler may not allocate.
constexpr std::string_view reset_bytes = "\x1b[0m\x1b[?7h\x1b[?25h";

void wake() {
  const int saved_errno = errno;
  wake_pending = 1;
  if (wake_pipe[1] >= 0) {
    [[maybe_unused]] ssize_t ignored = write(wake_pipe[1], "!", 1);
  }
  errno = saved_errno;
}

void on_break(int) {
  break_flag = 1;
  break_count = break_count + 1;
  wake();
}

void on_resize(int) {
  resize_pending = 1;
  wake();
}

void on_continue(int) {
  continue_pending = 1;
  resize_pending = 1;
  wake();
}

void on_stop(int) {
  stop_pending = 1;
  wake();
}

void emergency_restore() {
  if (!emergency_armed) return;
  emergency_armed = 0;
  tcsetattr(emergency_in_fd, TCSANOW, &emergency_modes);
  [[maybe_unused]] ssize_t ignored = write(emergency_out_fd, reset_bytes.data(), reset_bytes.size());
}

void on_fatal(int signal_number) {
  emergency_restore();
  // The handler was reset on entry: raising again takes the default action.
  raise(signal_number);
}

struct Handler {
  int signal_number;
  void (*function)(int);
  unsigned flags;
};

constexpr Handler handlers[] = {
    {SIGINT, on_break, SA_RESTART},         {SIGTERM, on_break, SA_RESTART},
    {SIGHUP, on_break, SA_RESTART},         {SIGQUIT, on_break, SA_RESTART},
    {SIGWINCH, on_resize, SA_RESTART},      {SIGCONT, on_continue, SA_RESTART},
    {SIGTSTP, on_stop, SA_RESTART},         {SIGSEGV, on_fatal, SA_RESETHAND | SA_NODEFER},
    {SIGBUS, on_fatal, SA_RESETHAND | SA_NODEFER},
    {SIGFPE, on_fatal, SA_RESETHAND | SA_NODEFER},
    {SIGILL, on_fatal, SA_RESETHAND | SA_NODEFER},
    {SIGABRT, on_fatal, SA_RESETHAND | SA_NODEFER},
};
constexpr std::size_t handler_count = sizeof handlers / sizeof handlers[0];

// A draw looks at the keyboard for a Ctrl-C at most this often: each look is
// a system call, and a millisecond is far below what a person can tell.
constexpr std::int64_t ctrl_c_look_interval_us = 1000;

[[noreturn]] void terminal_gone() { throw ProgramEnd{exit_orderly}; }

constexpr std::string_view too_small_notice =
    "The terminal is too small: CLAIMPAD needs 80 columns and 25 rows.\r\n"
    "Please enlarge the window.";

}  // namespace

// ---------------------------------------------------------------------------
// The terminal.

struct Terminal::State {
  int in_fd = STDIN_FILENO;
  int out_fd = STDOUT_FILENO;
  struct termios saved_modes {};
  bool have_saved_modes = false;
  bool raw = false;
  bool handlers_installed = false;
  bool restored = false;
  bool output_gone = false;
  bool fits = true;
  TerminalKind kind;
  KeyDecoder keys;
  DisplayState display;
  std::optional<Frame> model;
  std::sig_atomic_t breaks_seen = 0;
  // A Ctrl-C typed while the notice hid the screen: a break, like SIGINT.
  bool hidden_break = false;
  // The last time nothing was waiting to be read: bytes read later came
  // after it, however late the program got to read them.
  std::int64_t quiet_at_ms = 0;
  // The last time the keyboard was asked for bytes; none yet, so the first
  // draw looks at once.
  std::int64_t looked_at_us = std::numeric_limits<std::int64_t>::min() / 2;
  std::array<struct sigaction, handler_count> old_actions{};
  std::string out;

  // Every time the terminal goes by, the key decoder's included.
  MonotonicClock clock;

  State(int in, int out, bool utf8, MonotonicClock given_clock)
      : in_fd(in),
        out_fd(out),
        kind{utf8 ? GlyphSet::utf8 : GlyphSet::ascii},
        keys(utf8),
        clock(std::move(given_clock)) {}

  std::int64_t now_us() const { return clock(); }
  std::int64_t now_ms() const { return clock() / 1000; }

  void enter_raw();
  void leave_raw();
  void install_handlers();
  void remove_handlers();
  void write_out();
  void measure();
  void show_notice();
  void draw();
  void handle_events(bool may_stop);
  void suspend();
  void wait_for_input(int timeout_ms);
  void look_for_input();
  void read_input();
  const Frame* shown_model() const { return model && fits ? &*model : nullptr; }
};

void Terminal::State::enter_raw() {
  if (!have_saved_modes) return;
  struct termios modes = saved_modes;
  // Ctrl-C, Ctrl-S and Ctrl-Z are keys, CR stays CR, and output goes out
  // byte for byte, so LF moves straight down.
  modes.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_cflag = (modes.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  // Type-ahead stays: the modes change once the output has gone out.
  tcsetattr(in_fd, TCSADRAIN, &modes);
  raw = true;
  emergency_modes = saved_modes;
  emergency_in_fd = in_fd;
  emergency_out_fd = out_fd;
  emergency_armed = 1;
}

void Terminal::State::leave_raw() {
  if (!raw) return;
  emergency_armed = 0;
  tcsetattr(in_fd, TCSADRAIN, &saved_modes);
  raw = false;
}

void Terminal::State::install_handlers() {
  if (handlers_installed) return;
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;
  }
  // A break signal blocked by whoever started the program would never be seen.
  sigset_t ours;
  sigemptyset(&ours);
  for (const Handler& handler : handlers) sigaddset(&ours, handler.signal_number);
  sigprocmask(SIG_UNBLOCK, &ours, nullptr);
  for (std::size_t i = 0; i < handler_count; ++i) {
    struct sigaction action {};
    action.sa_handler = handlers[i].function;
    action.sa_flags = static_cast<int>(handlers[i].flags);
    sigemptyset(&action.sa_mask);
    sigaction(handlers[i].signal_number, &action, &old_actions[i]);
  }
  handlers_installed = true;
}

void Terminal::State::remove_handlers() {
  if (!handlers_installed) return;
  for (std::size_t i = 0; i < handler_count; ++i) {
    sigaction(handlers[i].signal_number, &old_actions[i], nullptr);
  }
  handlers_installed = false;
}

void Terminal::State::write_out() {
  std::size_t done = 0;
  while (!output_gone && done < out.size()) {
    const ssize_t n = write(out_fd, out.data() + done, out.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      struct pollfd ready {out_fd, POLLOUT, 0};
      poll(&ready, 1, 100);
    } else {
      // A terminal that takes no output is gone; the next key wait ends.
      output_gone = true;
    }
  }
  out.clear();
}

// A terminal that does not tell its size (the query fails or gives 0) is
// taken to fit, and not to be exactly the frame's size.
void Terminal::State::measure() {
  struct winsize size {};
  kind.exactly_frame_size = false;
  if (ioctl(out_fd, TIOCGWINSZ, &size) != 0 && ioctl(in_fd, TIOCGWINSZ, &size) != 0) {
    fits = true;
    return;
  }
  fits = size.ws_row == 0 || size.ws_col == 0 ||
         (size.ws_row >= screen_rows && size.ws_col >= screen_columns);
  kind.exactly_frame_size = size.ws_row == screen_rows && size.ws_col == screen_columns;
}

void Terminal::State::show_notice() {
  out += "\x1b[0m\x1b[?7h\x1b[2J\x1b[H";
  out += too_small_notice;
  out += "\x1b[?25l";
  write_out();
  display = DisplayState{};
}

void Terminal::State::draw() {
  if (!model || !fits || output_gone) return;
  encode_frame(display, *model, kind, out);
  write_out();
}

void Terminal::State::handle_events(bool may_stop) {
  if (wake_pending) {
    // Cleared first: a signal from now on writes to the pipe again.
    wake_pending = 0;
    char drained[64];
    while (wake_pipe[0] >= 0 && read(wake_pipe[0], drained, sizeof drained) > 0) {
    }
  }
  if (may_stop && stop_pending) {
    stop_pending = 0;
    suspend();
  }
  if (continue_pending) {
    continue_pending = 0;
    // The shell may have changed the modes while the program was stopped.
    if (raw) enter_raw();
    out += "\x1b[?7l";
    write_out();
  }
  if (resize_pending) {
    resize_pending = 0;
    measure();
    // Whatever the terminal made of its old content, draw it all again.
    display = DisplayState{};
    if (fits) {
      draw();
    } else {
      show_notice();
    }
  }
}

void Terminal::State::suspend() {
  out += restore_bytes(shown_model());
  write_out();
  leave_raw();
  raise(SIGSTOP);
  // Running again: SIGCONT has set the flags for raw mode and a redraw.
  enter_raw();
  continue_pending = 0;
  resize_pending = 1;
  display = DisplayState{};
}

// Waits for bytes or a signal, at most timeout_ms (-1: as long as it takes),
// and reads the bytes that came. A wait that ends with nothing waited all
// its time, so nothing was waiting by its end.
void Terminal::State::wait_for_input(int timeout_ms) {
  const std::int64_t asked_at = now_ms();
  struct pollfd ready[2] = {{in_fd, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
  const int n = poll(ready, wake_pipe[0] >= 0 ? 2 : 1, timeout_ms);
  if (n < 0) {
    if (errno != EINTR) terminal_gone();
    return;
  }
  if (n == 0) {
    quiet_at_ms = asked_at + timeout_ms;
    looked_at_us = now_us();
  } else if (ready[0].revents != 0) {
    // Bytes, or a hang-up that the read reports.
    read_input();
  }
}

// Without waiting: reads what the keyboard has, if anything.
void Terminal::State::look_for_input() {
  const std::int64_t asked_at = now_ms();
  struct pollfd ready {in_fd, POLLIN, 0};
  const int n = poll(&ready, 1, 0);
  looked_at_us = now_us();
  if (n < 0 && errno != EINTR) terminal_gone();
  if (n == 0) quiet_at_ms = asked_at;
  if (n > 0) read_input();
}

// One read takes everything waiting, up to the buffer: one that does not
// fill it leaves nothing behind, so whatever is read later came after it
// began.
void Terminal::State::read_input() {
  char buffer[4096];
  const std::int64_t asked_at = now_ms();
  const ssize_t n = read(in_fd, buffer, sizeof buffer);
  looked_at_us = now_us();
  if (n > 0) {
    keys.add_bytes({buffer, static_cast<std::size_t>(n)}, quiet_at_ms, looked_at_us / 1000);
    if (static_cast<std::size_t>(n) < sizeof buffer) quiet_at_ms = asked_at;
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    // End of input or an I/O error: the terminal has hung up.
    terminal_gone();
  }
}

bool Terminal::standard_streams_are_terminals() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

std::int64_t steady_microseconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

Terminal::Terminal() : Terminal(STDIN_FILENO, STDOUT_FILENO) {}

Terminal::Terminal(int in_fd, int out_fd, MonotonicClock clock)
    : state_(std::make_unique<State>(in_fd, out_fd, environment_locale_is_utf8(),
                                     std::move(clock))) {
  State& s = *state_;
  s.have_saved_modes = tcgetattr(s.in_fd, &s.saved_modes) == 0;
  static const bool exit_hook = std::atexit(emergency_restore) == 0;
  (void)exit_hook;
  s.install_handlers();
  s.breaks_seen = break_count;
  s.quiet_at_ms = s.now_ms();
  s.enter_raw();
  s.measure();
  // The first present clears and draws the whole frame.
  if (!s.fits) s.show_notice();
}

Terminal::~Terminal() { restore(); }

void Terminal::present(const TextScreen& screen) {
  State& s = *state_;
  if (s.model) {
    s.model->take_from(screen);
  } else {
    s.model = Frame::of(screen);
  }
  s.handle_events(false);
  s.draw();
}

int Terminal::wait_key() {
  State& s = *state_;
  while (true) {
    s.handle_events(true);
    if (s.output_gone) terminal_gone();
    if (s.breaks_seen != break_count) {
      s.breaks_seen = break_count;
      return woken_by_break;
    }
    // A key is decided on the bytes read so far: a whole one needs no more,
    // and a started one waits below until more come or its time is up.
    if (std::optional<int> key = s.keys.take_key(s.quiet_at_ms)) {
      if (s.fits) return *key;
      // The notice hides the screen: the key would act on a question or a
      // prompt nobody can see. The screen waits on, just as it was.
      if (*key == key_ctrl_c) {
        s.hidden_break = true;
        return woken_by_break;
      }
      ring_bell();
      continue;
    }
    int timeout = -1;
    if (std::optional<std::int64_t> decide_at = s.keys.decision_time()) {
      timeout = static_cast<int>(std::max<std::int64_t>(0, *decide_at - s.now_ms()));
    }
    s.wait_for_input(timeout);
  }
}

// Only the first waiting key can end a draw, so while any key waits nothing
// that comes later can change the answer, and the keyboard is not asked.
bool Terminal::take_waiting_ctrl_c() {
  State& s = *state_;
  if (s.keys.empty() && s.now_us() - s.looked_at_us >= ctrl_c_look_interval_us) {
    s.look_for_input();
  }
  return s.keys.take_leading_ctrl_c();
}

bool Terminal::break_reported() const { return break_flag != 0 || state_->hidden_break; }

void Terminal::ring_bell() {
  State& s = *state_;
  s.out += '\a';
  s.write_out();
}

void Terminal::restore() {
  State& s = *state_;
  if (s.restored) return;
  s.restored = true;
  if (s.raw) {
    s.out += restore_bytes(s.shown_model());
    s.write_out();
  }
  s.leave_raw();
  s.remove_handlers();
}

void Terminal::release_for_hand_off() {
  State& s = *state_;
  // The next program writes on in the model's colour at the model's cursor.
  const unsigned char attribute = s.model ? s.model->attribute : 7;
  s.out += hand_off_bytes(s.display, s.shown_model(), attribute);
  s.write_out();
  s.leave_raw();
  s.remove_handlers();
}

void Terminal::take_back() {
  State& s = *state_;
  s.install_handlers();
  s.enter_raw();
  s.measure();
  s.display = DisplayState{};
  if (!s.fits) s.show_notice();
}

}  // namespace claimpad
