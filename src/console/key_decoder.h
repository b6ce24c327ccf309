// Turns the bytes a terminal sends into key presses.
//
// The keyboard's bytes wait in a queue in the order they came, each with
// what is known of when it arrived (milliseconds on any steady clock), and
// keys are taken from its front one at a time, so type-ahead keeps its order
// and nothing is lost or taken twice. A key press becomes one code 0-255:
//   - Esc alone is 27. Esc that is followed within the escape wait by "[" or
//     "O" starts a CSI or SS3 sequence, read up to its final byte (0x40-0x7E);
//     Esc followed by any other key is an Alt key. Each is one key of code 0.
//     A sequence cut short (a gap longer than the escape wait, or a byte that
//     cannot belong to it) ends where it was cut, as one key of code 0.
//   - 127 and 8 are Backspace (8); CR and LF are Enter (13); other single
//     bytes are themselves (Ctrl-C is 3).
//   - A UTF-8 character is its code page 437 code, or the code of its base
//     letter (cp437_typed), or Console::character_not_held when it has
//     neither. Without UTF-8 input every byte above 127 is 0.
// Nothing here reads a clock: the caller says what time it is, so the
// decisions that depend on waiting are plain to test.
//
// A reader that is held up (a busy or loaded machine) reads bytes later than
// they came. So each read gives two times: the last time nothing was waiting
// (the bytes came after it) and the time of the read (they came by then).
// Two bytes are apart only when they surely came more than the escape wait
// apart, and a started key is decided only when nothing more had come by a
// time the escape wait after its last byte was read: a sequence whose parts
// came together stays one key however late they are read.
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
  // Queues bytes read at `read_at_ms` that were not yet waiting at
  // `arrived_after_ms`, the last time the reader found nothing waiting.
  void add_bytes(std::string_view bytes, std::int64_t arrived_after_ms, std::int64_t read_at_ms);

  // Takes the key at the front when it is decided: a whole key is waiting,
  // or a started one has had the escape wait. `quiet_at_ms` is a time at
  // which nothing more was waiting (everything waiting then has been added).
  std::optional<int> take_key(std::int64_t quiet_at_ms);

  // When the key at the front is started but not whole: the time by which
  // nothing more must have come for take_key to decide it.
  std::optional<std::int64_t> decision_time() const;

  // Takes the first waiting byte only when it is Ctrl-C (3); anything else
  // stays where it is.
  bool take_leading_ctrl_c();

  bool empty() const { return queue_.empty(); }
  std::size_t bytes_waiting() const { return queue_.size(); }

 private:
  struct Byte {
    unsigned char value;
    std::int64_t arrived_after;  // it was not waiting yet then
    std::int64_t read_at;        // it had come by then
  };
  // The key at the front: `length` bytes make it, or `length` 0 when more
  // bytes are needed to decide.
  struct Decision {
    std::size_t length = 0;
    int code = 0;
  };

  Decision decide(std::int64_t quiet_at_ms) const;
  Decision decide_escape(std::int64_t quiet_at_ms) const;
  Decision decide_sequence(std::int64_t quiet_at_ms) const;
  Decision decide_plain(std::size_t start, std::int64_t quiet_at_ms) const;
  // Whether the byte at `index` surely came so long after the one before it
  // that it belongs to a new key press.
  bool gap_before(std::size_t index) const;
  // Whether nothing came within the escape wait after the last byte.
  bool waited_out(std::int64_t quiet_at_ms) const;

  bool utf8_input_;
  int escape_wait_ms_;
  std::deque<Byte> queue_;
};

}  // namespace claimpad
