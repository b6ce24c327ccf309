// Turns the bytes a terminal sends into key presses.
//
// The keyboard's bytes wait in a queue in the order they came, each with the
// time it arrived (milliseconds on any steady clock), and keys are taken from
// its front one at a time, so type-ahead keeps its order and nothing is lost
// or taken twice. A key press becomes one code 0-255:
//   - Esc alone is 27. Esc that is followed within the escape wait by "[" or
//     "O" starts a CSI or SS3 sequence, read up to its final byte (0x40-0x7E);
//     Esc followed by any other key is an Alt key. Each is one key of code 0.
//     A sequence cut short (a gap longer than the escape wait, or a byte that
//     cannot belong to it) ends where it was cut, as one key of code 0.
//   - 127 and 8 are Backspace (8); CR and LF are Enter (13); other single
//     bytes are themselves (Ctrl-C is 3).
//   - A UTF-8 character is its code page 437 code, or 0 when it has none.
//     Without UTF-8 input every byte above 127 is 0.
// Nothing here reads a clock: the caller says what time it is, so the
// decisions that depend on waiting are plain to test.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

namespace claimpad {

class KeyDecoder {
 public:
  static constexpr int default_escape_wait_ms = 40;

  explicit KeyDecoder(bool utf8_input = true, int escape_wait_ms = default_escape_wait_ms);

  // Queues bytes that arrived at `now_ms`.
  void add_bytes(std::string_view bytes, std::int64_t now_ms);

  // Takes the key at the front when it is decided at `now_ms`: a whole key
  // is waiting, or the escape wait for a started one has run out.
  std::optional<int> take_key(std::int64_t now_ms);

  // When the key at the front is started but not whole: the time at which
  // take_key decides it without more bytes.
  std::optional<std::int64_t> decision_time() const;

  // Takes the first waiting byte only when it is Ctrl-C (3); anything else
  // stays where it is.
  bool take_leading_ctrl_c();

  bool empty() const { return queue_.empty(); }
  std::size_t bytes_waiting() const { return queue_.size(); }

 private:
  struct Byte {
    unsigned char value;
    std::int64_t time;
  };
  // The key at the front: `length` bytes make it, or `length` 0 when more
  // bytes are needed to decide.
  struct Decision {
    std::size_t length = 0;
    int code = 0;
  };

  Decision decide(std::int64_t now_ms) const;
  Decision decide_escape(std::int64_t now_ms) const;
  Decision decide_sequence(std::int64_t now_ms) const;
  Decision decide_plain(std::size_t start, std::int64_t now_ms) const;
  // Whether the byte at `index` came so long after the one before it that it
  // belongs to a new key press.
  bool gap_before(std::size_t index) const;
  // Whether the escape wait since the last byte has run out.
  bool waited_out(std::int64_t now_ms) const;

  bool utf8_input_;
  int escape_wait_ms_;
  std::deque<Byte> queue_;
};

}  // namespace claimpad
