// End-to-end harness: the real program in a pseudo-terminal, read back
// through libvterm.
//
// A PtySession starts a program on a fresh pseudo-terminal (80x25 unless
// told otherwise) with a given environment and current folder, and plays
// everything it writes on a libvterm screen. A test sends keys, waits for the
// screen state the step leads to (the texts it expects where it expects
// them, or, where the answer is that nothing happens, for the program to have
// read every key and to wait for more), and reads cells back: their text, their colours
// as DOS colour numbers (libvterm's default palette mapped back), the cursor,
// the exit code and the terminal's modes after the program has gone. Every
// wait has a time limit; a session that is destroyed with its program still
// running kills it.
#pragma once

#include <termios.h>
#include <sys/types.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace claimpad::e2e {

// A new folder under the temporary folder, removed with all its content.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

struct SpawnOptions {
  std::string binary;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;  // the whole environment, "NAME=value"
  std::string folder;                    // the current folder of the program
  int rows = 25, columns = 80;
  // Whether the pseudo-terminal becomes the program's controlling terminal
  // (as in a login). Without it the program gets no SIGHUP or SIGWINCH from
  // the terminal and learns of a hang-up only from its reads.
  bool controlling_terminal = true;
  // Signals the program starts with blocked, as some launchers leave them.
  std::vector<int> blocked_signals;
};

// The environment the tests give the program: a UTF-8 locale and a plain
// xterm, nothing taken from the environment of the test itself.
std::vector<std::string> test_environment(const std::string& home);

// Where the program keeps drive `letter` for a user whose home is `home`
// (and no drive variable is set): its data home.
std::string drive_folder(const std::string& home, char letter);

// The path of the program under test, as the build gave it, and of the tool
// that makes a program file for its hand-off.
std::string claimpad_binary();
std::string claimpad_wrap_binary();

// Text of whole files, for checks of what the program stored.
std::optional<std::string> read_file(const std::string& path);

// A text expected at a screen position (1-based).
struct ExpectedText {
  int row;
  int column;
  std::string text;
};

class PtySession;

// What is wrong with the terminal after the program has ended: modes not as
// they were before it started, colours not reset, the cursor hidden,
// auto-wrap left off, or an alternate screen used. Empty when all is well.
std::string terminal_given_back_faults(const PtySession& session);

class PtySession {
 public:
  // Starts the program; throws std::runtime_error when it cannot.
  explicit PtySession(const SpawnOptions& options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Sends bytes as typed (one write); throws when the program takes none of
  // them for 10 seconds.
  void send(std::string_view bytes);
  // Plays output until the text stands at the position; false on timeout.
  bool wait_for_text(int row, int column, std::string_view text, int timeout_ms = 10000);
  // Plays output until every text stands at its position at once, so a step
  // is checked on the whole state it leads to, however slowly it comes;
  // false on timeout.
  bool wait_for_texts(std::initializer_list<ExpectedText> texts, int timeout_ms = 10000);
  // Plays output until the program has read every byte sent (by the count
  // of bytes it has read) and waits for more: asleep, nothing typed left
  // unread and no output waiting to be played, twice in a row. For a step
  // whose answer is that nothing happens; false on timeout.
  bool wait_until_waiting(int timeout_ms = 10000);
  // Plays output until the condition holds; false on timeout.
  bool wait_for(const std::function<bool()>& condition, int timeout_ms = 10000);
  // Plays output until the file holds exactly the text; false on timeout.
  bool wait_for_file(const std::string& path, std::string_view content, int timeout_ms = 10000);
  // Waits for the program to end and plays the rest of its output: its exit
  // code (128 + the signal when a signal ended it), or nothing on timeout,
  // in which case the program is killed.
  std::optional<int> wait_exit(int timeout_ms = 10000);
  // Whether the program is still running.
  bool running();
  // Changes the terminal's size; the program gets SIGWINCH.
  void resize(int rows, int columns);
  // Sends a signal to the program.
  void signal(int signal_number);
  // The state letter of the program's process (R, S, T, Z ...), '?' once it
  // is gone.
  char process_state() const;
  // Bytes typed that the program has not read yet.
  int unread_input() const;
  // Hangs the terminal up as a closed terminal window does: the master side
  // is closed. Nothing more can be sent or played afterwards.
  void hang_up();
  // User and system CPU time the program used, known once it has ended.
  std::optional<double> cpu_seconds() const { return cpu_seconds_; }

  // Screen positions are 1-based, as the program's own.
  std::string text(int row, int column, int length) const;  // UTF-8, blanks for empty cells
  std::string row_text(int row) const;
  // DOS colour number 0-15 of a cell, or -1 for the terminal's default.
  int foreground(int row, int column) const;
  int background(int row, int column) const;
  bool blink(int row, int column) const;
  int cursor_row() const;
  int cursor_column() const;
  bool cursor_visible() const { return cursor_visible_; }
  // Whether the pen is back at the terminal's defaults (after SGR 0).
  bool pen_is_default() const;

  // Everything the program wrote.
  const std::string& output() const { return output_; }
  // The terminal's modes as they were before the program started and as
  // they are now (after it ended: as it left them).
  const termios& modes_at_start() const { return modes_at_start_; }
  termios modes_now() const;

  // The screen as text, numbered rows, for failure messages.
  std::string dump() const;

 private:
  // Reads and plays what is waiting, waiting at most timeout_ms for it;
  // returns the number of bytes played.
  std::size_t pump(int timeout_ms);
  // Reaps the program when it has ended; true once it has.
  bool reap(int options);
  // The bytes the program has read so far (files and terminal alike), or
  // nothing once it is gone.
  std::optional<long long> bytes_read() const;
  bool waits_with_everything_read();
  int dos_colour(int row, int column, bool foreground) const;

  int master_ = -1;
  int slave_ = -1;  // kept open, so the modes can be read after the end
  pid_t child_ = -1;
  std::optional<int> exit_code_;
  std::optional<double> cpu_seconds_;
  termios modes_at_start_{};
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursor_visible_ = true;
  std::string output_;
  // At least this many bytes read once everything sent is read: each send
  // adds its bytes to what had been read, or awaited, when it was made.
  long long awaited_read_ = 0;
};

}  // namespace claimpad::e2e
