// A Console for tests: keys come from a script, and every cell, colour and
// the cursor can be read back from the TextScreen.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/text_screen.h"

namespace claimpad::testing {

class ScriptedConsole final : public Console {
 public:
  // Thrown by wait_key when the script has no key left: the test then looks
  // at what the program shows while it waits.
  struct KeysExhausted {};

  // Each byte is one key press.
  void type(std::string_view keys);
  void press(unsigned char code);
  // Types Unicode text as the terminal delivers it: each character as the
  // code it is held as (cp437_typed), or as a character not held.
  void type_unicode(std::u32string_view text);
  // The operating system's break report; wakes the next key wait.
  void report_break() { break_reported_ = true; }
  std::size_t keys_left() const { return keys_.size(); }
  int presents() const { return presents_; }
  // How often the bell has rung.
  int bells() const { return bells_; }

  void present(const TextScreen& screen) override;
  int wait_key() override;
  bool take_waiting_ctrl_c() override;
  bool break_reported() const override { return break_reported_; }
  void ring_bell() override { ++bells_; }

 private:
  std::deque<int> keys_;
  bool break_reported_ = false;
  bool break_woke_ = false;
  int presents_ = 0;
  int bells_ = 0;
};

// The 80 characters of a row (code 0 shown as a blank).
std::string row_text(const TextScreen& screen, int row);
// `length` characters from a screen position.
std::string text_at(const TextScreen& screen, int row, int column, int length);
// The text cut or filled with blanks to `width`, as a screen row shows it.
std::string padded(std::string text, std::size_t width);
// True when every cell of the run has the attribute.
bool attribute_run(const TextScreen& screen, int row, int column, int length,
                   unsigned char attribute);
// The 25 rows, numbered, for a readable failure message.
std::string screen_dump(const TextScreen& screen);

}  // namespace claimpad::testing
