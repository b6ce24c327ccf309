/*
 * Plays the keyboard from a first-in, first-out queue and reads the screen back as text for the
 * tests. A test queues keys, the program takes them through wait_key and take_waiting_ctrl_c, and
 * an empty queue ends the wait with an exception.
 */
#include "support/scripted_console.h"

#include <cstdio>
#include <optional>

#include "console/cp437.h"

namespace claimpad::testing {

void ScriptedConsole::type(std::string_view keys) {
  // Without the cast, a byte such as 0x81 would become -127 instead of 129 where char is signed.
  for (char c : keys) keys_.push_back(static_cast<unsigned char>(c));
}

void ScriptedConsole::press(unsigned char code) { keys_.push_back(code); }

void ScriptedConsole::type_unicode(std::u32string_view text) {
  for (char32_t c : text) {
    const std::optional<unsigned char> code = cp437_typed(c);
    keys_.push_back(code ? int{*code} : character_not_held);
  }
}

void ScriptedConsole::present(const TextScreen&) { ++presents_; }

int ScriptedConsole::wait_key() {
  // A reported break wakes one wait only, ahead of queued keys and even when there are none; later
  // waits go back to the script.
  if (break_reported_ && !break_woke_) {
    break_woke_ = true;
    return woken_by_break;
  }
  if (keys_.empty()) throw KeysExhausted{};
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

// Looks at the front key alone, so a Ctrl-C behind other keys stays queued until they are taken.
bool ScriptedConsole::take_waiting_ctrl_c() {
  if (keys_.empty() || keys_.front() != key_ctrl_c) return false;
  keys_.pop_front();
  return true;
}

std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Stops at the right edge, so the text can be shorter than `length`.
std::string text_at(const TextScreen& screen, int row, int column, int length) {
  std::string text;
  for (int c = column; c < column + length && c <= screen_columns; ++c) {
    unsigned char ch = screen.cell(row, c).character;
    text += ch == 0 ? ' ' : static_cast<char>(ch);
  }
  return text;
}

std::string row_text(const TextScreen& screen, int row) {
  return text_at(screen, row, 1, screen_columns);
}

// Unlike text_at this does not stop at the right edge, so the run must fit in the row.
bool attribute_run(const TextScreen& screen, int row, int column, int length,
                   unsigned char attribute) {
  for (int c = column; c < column + length; ++c) {
    if (screen.cell(row, c).attribute != attribute) return false;
  }
  return true;
}

std::string screen_dump(const TextScreen& screen) {
  std::string dump = "\n";
  char label[8];
  for (int row = 1; row <= screen_rows; ++row) {
    std::snprintf(label, sizeof label, "%2d|", row);
    dump += label + row_text(screen, row) + "|\n";
  }
  std::snprintf(label, sizeof label, "%d,", screen.cursor_row());
  dump += std::string("cursor ") + label + std::to_string(screen.cursor_column()) +
          (screen.cursor_shown() ? " shown\n" : " hidden\n");
  return dump;
}

}  // namespace claimpad::testing
