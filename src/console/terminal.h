// The real terminal: shows the screen model on a Linux terminal and reads
// the keyboard in raw mode.
//
// Output keeps the last frame sent and sends what changed (the changed cells
// or a clear and what differs from it, whichever is shorter), in one write
// per present. Colours use the 16 standard SGR codes; code page 437 is
// shown through UTF-8 (ASCII look-alikes in another locale). No alternate
// screen: at every end the last screen stays. Input decodes escape sequences
// into one key of code 0, a lone Esc into 27 after a short wait, UTF-8 into
// code page 437. SIGINT, SIGTERM, SIGHUP and SIGQUIT only report a break.
// While the window is too small the screen is hidden behind a notice, and no
// key may act on what nobody sees: every key is dropped with the bell, except
// Ctrl-C, which reports a break as the signal would.
// A draw looks at the keyboard for a Ctrl-C at most once a millisecond, and
// not at all while a key is already waiting.
//
// The bytes themselves come from the frame encoder (frame_encoder.h), which
// makes no system call; this file is the half that talks to the system.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/frame_encoder.h"
#include "console/text_screen.h"

namespace claimpad {

// Microseconds on a clock that never goes back. The terminal reads the time
// only through the one it is given (as the key decoder is told the time),
// so the escape wait and the Ctrl-C look interval can be checked against a
// clock that a test moves.
using MonotonicClock = std::function<std::int64_t()>;
std::int64_t steady_microseconds();

class Terminal final : public Console {
 public:
  // Whether standard input and output are both terminals.
  static bool standard_streams_are_terminals();

  // Takes over the terminal on standard input and output (or on the given
  // descriptors): raw mode and signal handlers. The first present clears it.
  Terminal();
  Terminal(int in_fd, int out_fd, MonotonicClock clock = steady_microseconds);
  // Restores the terminal if restore() has not run.
  ~Terminal() override;

  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void present(const TextScreen& screen) override;
  int wait_key() override;
  bool take_waiting_ctrl_c() override;
  bool break_reported() const override;
  void ring_bell() override;

  // Every end: the saved modes back, colours reset, the cursor shown at the
  // logical cursor of the last frame; the screen stays as it is.
  void restore();
  // Before a hand-off: the saved modes back, while the screen, its colours
  // and the cursor stay exactly as the model has them.
  void release_for_hand_off();
  // After a failed hand-off: raw mode again.
  void take_back();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace claimpad
