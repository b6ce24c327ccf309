/*
 * Runs a program on a pseudo-terminal and plays what it writes on a libvterm screen, so that a
 * test can type, wait and read cells back. The constructor opens the terminal, notes its modes,
 * forks and executes the program, then builds the screen. Output reaches the raw log and the
 * screen together through pump, which send and the waits call; no thread works in between, so the
 * screen stands still until the next such call. The program's end is recorded in reap, and once
 * the exit code is set the process id is no longer signalled or looked up.
 */
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace claimpad::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// The most one pump plays, so a program that never stops writing cannot keep
// a wait from seeing its time limit.
constexpr std::size_t pump_limit = 1 << 18;

int ms_since(Clock::time_point start) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Appends one code point as one to four bytes: a lead byte that tells the length, then six bits
// per byte. 0xE9 gives C3 A9, and 0x2588 gives E2 96 88.
void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The cells a UTF-8 text fills: one per character.
int cells_of(std::string_view text) {
  int cells = 0;
  for (char byte : text) {
    // Bytes of the form 10xxxxxx continue a character, so counting the others counts the
    // characters.
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++cells;
  }
  return cells;
}

// ANSI colour order back to DOS order: swap bits 0 and 2, keep bright.
int dos_of_ansi(int index) {
  // ANSI red 1 becomes DOS 4, ANSI yellow 3 becomes 6, and bright red 9 becomes 12. The swap is
  // its own inverse.
  return (index & 8) | ((index & 1) << 2) | (index & 2) | ((index & 4) >> 2);
}

int settermprop_callback(VTermProp prop, VTermValue* value, void* user) {
  auto* visible = static_cast<bool*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) *visible = value->boolean != 0;
  return 1;
}

// Carries libvterm's answers to terminal queries back to the program, where they arrive as typed
// input.
void output_callback(const char* bytes, size_t length, void* user) {
  const int master = *static_cast<int*>(user);
  while (length > 0) {
    const ssize_t n = write(master, bytes, length);
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

// The members are matched by position: the fourth slot is the one for terminal properties, so the
// callback must stay there.
const VTermScreenCallbacks screen_callbacks = {
    nullptr, nullptr, nullptr, settermprop_callback, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "claimpad-e2e-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so afterwards the pattern itself is the folder's
  // path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // The overload with an error code is used because a destructor must not throw when something
  // cannot be removed.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> test_environment(const std::string& home) {
  return {"TERM=xterm", "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin", "HOME=" + home};
}

std::string drive_folder(const std::string& home, char letter) {
  return home + "/.local/share/claimpad/" + std::string(1, letter);
}

std::string claimpad_binary() { return CLAIMPAD_BINARY; }
std::string claimpad_wrap_binary() { return CLAIMPAD_WRAP_BINARY; }

// Nothing means the file could not be opened; an empty file gives an empty string. It reads to the
// end without asking for the size, so it also serves for /proc files.
std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string terminal_given_back_faults(const PtySession& s) {
  std::string faults;
  auto check = [&faults](bool good, const char* fault) {
    if (!good) faults += std::string(fault) + "\n";
  };
  const termios& before = s.modes_at_start();
  const termios after = s.modes_now();
  check(after.c_iflag == before.c_iflag, "input modes not restored");
  check(after.c_oflag == before.c_oflag, "output modes not restored");
  check(after.c_lflag == before.c_lflag, "local modes not restored");
  check(after.c_cflag == before.c_cflag, "control modes not restored");
  check(after.c_cc[VMIN] == before.c_cc[VMIN] && after.c_cc[VTIME] == before.c_cc[VTIME],
        "read timing not restored");
  // Checked apart from the comparison with the start, so these three must be on even if they were
  // off before the program ran.
  check((after.c_lflag & (ICANON | ECHO | ISIG)) == (ICANON | ECHO | ISIG),
        "line editing, echo or signals left off");
  check(s.pen_is_default(), "colours not reset");
  check(s.cursor_visible(), "cursor left hidden");
  const std::string& out = s.output();
  // The last switch of each kind decides. A program that never turned auto-wrap on explicitly is
  // reported too, even if it never turned it off.
  const std::size_t wrap_off = out.rfind("\x1b[?7l");
  const std::size_t wrap_on = out.rfind("\x1b[?7h");
  check(wrap_on != std::string::npos && (wrap_off == std::string::npos || wrap_on > wrap_off),
        "auto-wrap left off");
  // Looked for in the whole output, so an alternate screen that was left again still counts.
  for (const char* alternate : {"\x1b[?1049h", "\x1b[?1047h", "\x1b[?47h"}) {
    check(out.find(alternate) == std::string::npos, "alternate screen used");
  }
  return faults;
}

PtySession::PtySession(const SpawnOptions& options) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  // Read before the fork, so the program cannot have changed the modes yet.
  tcgetattr(slave_, &modes_at_start_);

  std::vector<std::string> argv_text = {options.binary};
  argv_text.insert(argv_text.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv, envp;
  // The pointers lead into the strings of argv_text, and those of envp into env_text, so neither
  // vector may change between here and execve.
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = options.environment;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  child_ = fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  // Failures in the child cannot throw into the test; they appear as exit codes, 126 for a failed
  // set-up and 127 for a failed execve. _exit leaves without running the exit handlers copied from
  // the test process.
  if (child_ == 0) {
    close(master_);
    // The program starts as from a fresh login, whatever the test runner
    // blocked or ignored, with only the signals the test asks for blocked.
    sigset_t none;
    sigemptyset(&none);
    for (int blocked : options.blocked_signals) sigaddset(&none, blocked);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Ignored signals stay ignored across execve, so each one is put back to its default; SIGKILL
    // and SIGSTOP cannot be changed.
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
      if (signal_number != SIGKILL && signal_number != SIGSTOP) ::signal(signal_number, SIG_DFL);
    }
    if (options.controlling_terminal) {
      // login_tty starts a new session, makes the slave its controlling terminal and puts it on
      // descriptors 0 to 2.
      if (login_tty(slave_) != 0) _exit(126);
    } else {
      // A session of its own without a controlling terminal.
      if (setsid() < 0) _exit(126);
      for (int fd = 0; fd <= 2; ++fd) {
        if (dup2(slave_, fd) < 0) _exit(126);
      }
      close(slave_);
    }
    if (chdir(options.folder.c_str()) != 0) _exit(126);
    // The folder has already changed here, so a relative binary path is resolved against
    // options.folder. PATH is not searched.
    execve(options.binary.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // pump reads until nothing is left and send retries when the terminal is full; both need a
  // master that does not block.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Keeps programs started later by the same test process from holding this terminal open, which
  // would stop hang_up from closing the last master.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);

  vterm_ = vterm_new(options.rows, options.columns);
  vterm_set_utf8(vterm_, 1);
  // libvterm keeps the addresses of master_ and, below, cursor_visible_, so the session must stay
  // where it is in memory.
  vterm_output_set_callback(vterm_, output_callback, &master_);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_set_callbacks(screen_, &screen_callbacks, &cursor_visible_);
  vterm_screen_reset(screen_, 1);
}

PtySession::~PtySession() {
  // With an exit code set the process has been reaped and its id may belong to another one, so it
  // must not be killed. The blocking reap after the kill leaves no zombie.
  if (child_ > 0 && !exit_code_) {
    kill(child_, SIGKILL);
    reap(0);
  }
  if (vterm_ != nullptr) vterm_free(vterm_);
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

void PtySession::send(std::string_view bytes) {
  // With 5000 bytes read so far, sending 3 awaits 5003; sending 2 more before the program reads
  // awaits 5005. Taking the larger value keeps earlier unread keys in the sum.
  awaited_read_ = std::max(awaited_read_, bytes_read().value_or(0)) +
                  static_cast<long long>(bytes.size());
  auto last_progress = Clock::now();
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      last_progress = Clock::now();
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR) && ms_since(last_progress) < 10000) {
      // The program may itself be stuck writing to a full terminal; playing its output lets it go
      // on to read.
      pump(10);
    } else {
      throw std::runtime_error("write to the terminal failed");
    }
  }
}

std::size_t PtySession::pump(int timeout_ms) {
  if (master_ < 0) {
    // Hung up: nothing to play, but a wait still takes its time.
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    return 0;
  }
  pollfd ready{master_, POLLIN, 0};
  // A timeout and a poll error both count as nothing played.
  if (poll(&ready, 1, timeout_ms) <= 0) return 0;
  std::size_t total = 0;
  char buffer[8192];
  // The limit is tested before each read, so the total may pass it by less than one buffer.
  while (total < pump_limit) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    output_.append(buffer, static_cast<std::size_t>(n));
    vterm_input_write(vterm_, buffer, static_cast<std::size_t>(n));
    total += static_cast<std::size_t>(n);
  }
  return total;
}

bool PtySession::wait_for_text(int row, int column, std::string_view text, int timeout_ms) {
  // The size is in bytes, so for text beyond ASCII more cells are read than needed; starts_with
  // ignores the surplus.
  return wait_for(
      [&] { return this->text(row, column, static_cast<int>(text.size())).starts_with(text); },
      timeout_ms);
}

bool PtySession::wait_for_texts(std::initializer_list<ExpectedText> texts, int timeout_ms) {
  return wait_for(
      [&] {
        for (const ExpectedText& expected : texts) {
          if (text(expected.row, expected.column, cells_of(expected.text)) != expected.text) {
            return false;
          }
        }
        return true;
      },
      timeout_ms);
}

std::optional<long long> PtySession::bytes_read() const {
  if (child_ <= 0 || exit_code_) return std::nullopt;
  const std::optional<std::string> io = read_file("/proc/" + std::to_string(child_) + "/io");
  const std::size_t at = io ? io->find("rchar: ") : std::string::npos;
  if (at == std::string::npos) return std::nullopt;
  // Skips the seven characters of "rchar: " to reach the number.
  return std::atoll(io->c_str() + at + 7);
}

bool PtySession::waits_with_everything_read() {
  // The count also rises with file reads, so it is not proof alone; the terminal's queue must be
  // empty as well. pump comes last, and if it plays anything the screen was not settled and the
  // answer is false.
  const std::optional<long long> read = bytes_read();
  return read && *read >= awaited_read_ && unread_input() == 0 && process_state() == 'S' &&
         pump(0) == 0;
}

bool PtySession::wait_until_waiting(int timeout_ms) {
  // Twice in a row, a play apart: output the program wrote just before it
  // went to sleep may reach this side a moment later.
  bool once = false;
  return wait_for(
      [&] {
        const bool now = waits_with_everything_read();
        const bool twice = once && now;
        once = now;
        return twice;
      },
      timeout_ms);
}

bool PtySession::wait_for(const std::function<bool()>& condition, int timeout_ms) {
  const auto start = Clock::now();
  while (true) {
    // Playing and testing come before the clock, so the condition is tried at least once even with
    // a limit of 0.
    pump(10);
    if (condition()) return true;
    if (ms_since(start) >= timeout_ms) return false;
  }
}

bool PtySession::wait_for_file(const std::string& path, std::string_view content, int timeout_ms) {
  // A file that does not exist yet compares as unequal, so the wait simply goes on.
  return wait_for([&] { return read_file(path) == content; }, timeout_ms);
}

std::optional<int> PtySession::wait_exit(int timeout_ms) {
  const auto start = Clock::now();
  while (!exit_code_ && ms_since(start) < timeout_ms) {
    pump(10);
    // Called for its side effect: it reaps the program if it has ended, which sets exit_code_.
    running();
  }
  if (!exit_code_) {
    // The reap stores 137 (128 + 9) if the kill ended the program, but this call still returns
    // nothing. Setting child_ to -1 marks the process as gone.
    kill(child_, SIGKILL);
    reap(0);
    child_ = -1;
    return std::nullopt;
  }
  // Output may still be queued after the end. The loop stops at the first 20 ms without any, and
  // after 100 rounds at the latest, in case a surviving child process keeps writing.
  for (int round = 0; round < 100 && pump(20) > 0; ++round) {
  }
  return exit_code_;
}

bool PtySession::running() {
  if (exit_code_ || child_ < 0) return false;
  return !reap(WNOHANG);
}

bool PtySession::reap(int options) {
  int status = 0;
  rusage usage{};
  // With WNOHANG, wait4 returns 0 while the program still runs and -1 on an error; both leave the
  // exit code unset.
  if (wait4(child_, &status, options, &usage) != child_) return false;
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  cpu_seconds_ = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return true;
}

void PtySession::resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // Output is played only in pump, so both sizes have changed before any redraw for the new size
  // reaches the screen.
  vterm_set_size(vterm_, rows, columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

void PtySession::signal(int signal_number) {
  if (child_ > 0 && !exit_code_) kill(child_, signal_number);
}

char PtySession::process_state() const {
  if (child_ <= 0 || exit_code_) return '?';
  const std::optional<std::string> stat = read_file("/proc/" + std::to_string(child_) + "/stat");
  // The state follows the name, which is in parentheses and may hold blanks.
  const std::size_t name_end = stat ? stat->rfind(')') : std::string::npos;
  if (name_end == std::string::npos || name_end + 2 >= stat->size()) return '?';
  // In "123 (a b) S 1" the last parenthesis is followed by a blank and then the letter, hence the
  // 2. Searching from the end copes with a name that holds a parenthesis itself.
  return (*stat)[name_end + 2];
}

int PtySession::unread_input() const {
  int waiting = 0;
  // Asked on the slave side, where typed bytes queue for the program. The -1 on failure is not 0,
  // so it never passes for an empty queue.
  if (ioctl(slave_, FIONREAD, &waiting) != 0) return -1;
  return waiting;
}

void PtySession::hang_up() {
  if (master_ >= 0) close(master_);
  // From now on pump only sleeps, send throws, and the destructor does not close the descriptor
  // twice.
  master_ = -1;
}

std::string PtySession::text(int row, int column, int length) const {
  std::string out;
  for (int c = column; c < column + length; ++c) {
    VTermScreenCell cell{};
    // Positions off the screen read as blanks, like empty cells. libvterm counts from 0, hence the
    // 1 taken off row and column.
    if (vterm_screen_get_cell(screen_, VTermPos{row - 1, c - 1}, &cell) == 0 || cell.chars[0] == 0) {
      out += ' ';
      continue;
    }
    // A cell can hold a base character with combining marks, so it may add several code points.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      append_utf8(out, cell.chars[i]);
    }
  }
  return out;
}

std::string PtySession::row_text(int row) const {
  int columns = 0, rows = 0;
  vterm_get_size(vterm_, &rows, &columns);
  return text(row, 1, columns);
}

int PtySession::dos_colour(int row, int column, bool foreground) const {
  VTermScreenCell cell{};
  if (vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell) == 0) return -1;
  VTermColor colour = foreground ? cell.fg : cell.bg;
  // Tested first, since a default colour also carries a value that could match one of the 16. A
  // position off the screen gives -1 too.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return -1;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    return colour.indexed.idx < 16 ? dos_of_ansi(colour.indexed.idx) : -2;
  }
  const VTermState* state = vterm_obtain_state(vterm_);
  // A direct RGB colour is matched against the palette: one equal to entry 4 comes back as DOS 1.
  for (int index = 0; index < 16; ++index) {
    VTermColor entry;
    vterm_state_get_palette_color(state, index, &entry);
    vterm_state_convert_color_to_rgb(state, &entry);
    if (entry.rgb.red == colour.rgb.red && entry.rgb.green == colour.rgb.green &&
        entry.rgb.blue == colour.rgb.blue) {
      return dos_of_ansi(index);
    }
  }
  return -2;  // a colour outside the 16
}

int PtySession::foreground(int row, int column) const { return dos_colour(row, column, true); }
int PtySession::background(int row, int column) const { return dos_colour(row, column, false); }

bool PtySession::blink(int row, int column) const {
  // Cleared first, so a position off the screen reads as not blinking.
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.attrs.blink != 0;
}

int PtySession::cursor_row() const {
  VTermPos position;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.row + 1;
}

int PtySession::cursor_column() const {
  VTermPos position;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.col + 1;
}

// Looks at the pen for the next character, not at any cell. Foreground, background and blink are
// compared; other attributes such as bold are not.
bool PtySession::pen_is_default() const {
  const VTermState* state = vterm_obtain_state(vterm_);
  VTermValue fg, bg, blink;
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &fg);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &bg);
  vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &blink);
  return VTERM_COLOR_IS_DEFAULT_FG(&fg.color) && VTERM_COLOR_IS_DEFAULT_BG(&bg.color) &&
         !blink.boolean;
}

termios PtySession::modes_now() const {
  termios modes{};
  tcgetattr(slave_, &modes);
  return modes;
}

std::string PtySession::dump() const {
  int rows = 0, columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  std::string out = "\n";
  char label[16];
  for (int row = 1; row <= rows; ++row) {
    std::snprintf(label, sizeof label, "%2d|", row);
    out += label + row_text(row) + "|\n";
  }
  out += "cursor " + std::to_string(cursor_row()) + "," + std::to_string(cursor_column()) +
         (cursor_visible_ ? " shown\n" : " hidden\n");
  return out;
}

}  // namespace claimpad::e2e
