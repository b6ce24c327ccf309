/*
 * Turns the bytes a terminal sends into key codes. They wait in a queue with their times; take_key
 * lets the decide functions, which change nothing, say how many leading bytes make one key, then
 * removes just those. A length of 0 means that more bytes or more quiet time are needed, and
 * decision_time tells when that quiet time is over. Code 0 stands for Alt keys, escape sequences
 * and bytes that form no character.
 */
#include "console/key_decoder.h"

#include "console/console.h"
#include "console/cp437.h"

namespace claimpad {

namespace {

constexpr unsigned char escape = 27;

bool is_final_byte(unsigned char b) { return b >= 0x40 && b <= 0x7E; }
// Parameter (0x30-0x3F) and intermediate (0x20-0x2F) bytes of a sequence.
bool is_inner_byte(unsigned char b) { return b >= 0x20 && b <= 0x3F; }
bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

KeyDecoder::KeyDecoder(bool utf8_input, int escape_wait_ms)
    : utf8_input_(utf8_input), escape_wait_ms_(escape_wait_ms) {}

void KeyDecoder::add_bytes(std::string_view bytes, std::int64_t now_ms) {
  add_bytes(bytes, now_ms, now_ms);
}

void KeyDecoder::add_bytes(std::string_view bytes, std::int64_t arrived_after_ms,
                           std::int64_t read_at_ms) {
  for (char b : bytes) {
    queue_.push_back({static_cast<unsigned char>(b), arrived_after_ms, read_at_ms});
  }
}

std::optional<int> KeyDecoder::take_key(std::int64_t quiet_at_ms) {
  if (queue_.empty()) return std::nullopt;
  const Decision decision = decide(quiet_at_ms);
  if (decision.length == 0) return std::nullopt;
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(decision.length));
  return decision.code;
}

std::optional<std::int64_t> KeyDecoder::decision_time() const {
  if (queue_.empty()) return std::nullopt;
  const std::int64_t last = queue_.back().read_at;
  // As of the last read no quiet time has passed, so with a positive wait a length of 0 means the
  // key is still open.
  if (decide(last).length != 0) return std::nullopt;
  return last + escape_wait_ms_;
}

bool KeyDecoder::take_leading_ctrl_c() {
  if (queue_.empty() || queue_.front().value != 3) return false;
  queue_.pop_front();
  return true;
}

KeyDecoder::Decision KeyDecoder::decide(std::int64_t quiet_at_ms) const {
  if (queue_.front().value == escape) return decide_escape(quiet_at_ms);
  return decide_plain(0, quiet_at_ms);
}

KeyDecoder::Decision KeyDecoder::decide_escape(std::int64_t quiet_at_ms) const {
  if (queue_.size() == 1) return waited_out(quiet_at_ms) ? Decision{1, escape} : Decision{};
  if (gap_before(1)) return {1, escape};
  const unsigned char next = queue_[1].value;
  // Esc pressed twice in a row is two presses of Esc, not Alt+Esc.
  if (next == escape) return {1, escape};
  if (next == '[' || next == 'O') return decide_sequence(quiet_at_ms);
  // The plain key's own code is dropped: Esc x is taken as two bytes with code 0. An unfinished
  // character keeps the Esc waiting too.
  const Decision alt_key = decide_plain(1, quiet_at_ms);
  if (alt_key.length == 0) return {};
  return {1 + alt_key.length, 0};
}

KeyDecoder::Decision KeyDecoder::decide_sequence(std::int64_t quiet_at_ms) const {
  for (std::size_t i = 2; i < queue_.size(); ++i) {
    if (gap_before(i)) return {i, 0};
    const unsigned char b = queue_[i].value;
    // The Linux console sends its first function keys as Esc [ [ A to E.
    if (i == 2 && b == '[' && queue_[1].value == '[') continue;
    if (is_final_byte(b)) return {i + 1, 0};
    // A byte that cannot belong to the sequence stays queued as the next key: Esc [ Ctrl-C gives
    // 0, then 3.
    if (!is_inner_byte(b)) return {i, 0};
  }
  return waited_out(quiet_at_ms) ? Decision{queue_.size(), 0} : Decision{};
}

KeyDecoder::Decision KeyDecoder::decide_plain(std::size_t start, std::int64_t quiet_at_ms) const {
  const unsigned char lead = queue_[start].value;
  if (lead < 0x80) {
    if (lead == 127) return {1, 8};
    if (lead == '\n') return {1, 13};
    return {1, lead};
  }
  std::size_t length = 0;
  char32_t character = 0;
  if (!utf8_input_) {
    return {1, 0};
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    character = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    character = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    character = lead & 0x07;
  } else {
    return {1, 0};  // a byte that cannot start a character
  }
  for (std::size_t k = 1; k < length; ++k) {
    const std::size_t index = start + k;
    // The count starts at the lead byte, not at the queue's front; decide_escape adds the one for
    // Esc.
    if (index >= queue_.size()) return waited_out(quiet_at_ms) ? Decision{k, 0} : Decision{};
    if (gap_before(index) || !is_continuation(queue_[index].value)) return {k, 0};
    // Each continuation byte adds six bits: C3 89 gives 3, then 3 * 64 + 9 = 0xC9, É.
    character = (character << 6) | (queue_[index].value & 0x3F);
  }
  // An overlong form of an ASCII character is no character at all.
  if (character < 0x80) return {length, 0};
  const std::optional<unsigned char> code = cp437_typed(character);
  return {length, code ? int{*code} : Console::character_not_held};
}

// Counts only a pause that surely happened, from the earlier byte's read to the time the later one
// arrived after. With a wait of 50 and a read at 100, 151 is a gap and 150 is not.
bool KeyDecoder::gap_before(std::size_t index) const {
  return queue_[index].arrived_after - queue_[index - 1].read_at > escape_wait_ms_;
}

bool KeyDecoder::waited_out(std::int64_t quiet_at_ms) const {
  return quiet_at_ms - queue_.back().read_at >= escape_wait_ms_;
}

}  // namespace claimpad
