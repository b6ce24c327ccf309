// The display and keyboard that a TextScreen drives.
//
// The console library: the text screen model, the real terminal (frame
// encoder, key decoder, code page 437), typed entries, number and failure
// prints, and the hand-off to another program. It uses the core library
// only; it knows nothing of the store or of any program's screens.
//
// The screen model decides everything; a Console only shows the model and
// delivers keys. The real terminal is one Console, the scripted console of the
// tests another.
#pragma once

namespace claimpad {

class TextScreen;

class Console {
 public:
  // Returned by wait_key when the wait was woken by a break report instead
  // of a key.
  static constexpr int woken_by_break = -1;
  // Returned by wait_key for a typed character that the display cannot hold
  // (code page 437 lacks it and it has no base letter). It is no key: the
  // text screen rings the bell and waits on.
  static constexpr int character_not_held = -2;

  virtual ~Console() = default;

  // Brings the display up to date with the model: every cell, the cursor.
  virtual void present(const TextScreen& screen) = 0;

  // Waits for the next key press and takes it: its code 0-255,
  // character_not_held, or woken_by_break. A terminal that is gone ends the
  // program (ProgramEnd).
  virtual int wait_key() = 0;

  // Without waiting: when the first key in the type-ahead store is Ctrl-C,
  // takes it and returns true; otherwise takes nothing and returns false.
  // The text screen asks before every character it prints; a console may
  // answer from the keys it already holds and look at its keyboard less
  // often (the terminal: at most once a millisecond).
  virtual bool take_waiting_ctrl_c() = 0;

  // Whether the operating system has reported a break (it stays reported).
  virtual bool break_reported() const = 0;

  // Sounds the terminal's bell: a key was refused without anything to show.
  virtual void ring_bell() = 0;
};

}  // namespace claimpad
