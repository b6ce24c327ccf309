// The key decoder on any bytes at any times. Whatever comes, every byte
// ends up in exactly one key, each key is one code 0-255 (or a character
// the code page cannot hold), a started key is
// decided by the time decision_time() names, and nothing waits for ever.
// Bytes that all came at one moment make the same keys however the reads
// cut them.
//
// The input: a byte of settings (UTF-8 input, the escape wait), then reads,
// each a length byte, a byte of timing (how late the bytes came and how
// late they were read), and the bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/key_decoder.h"
#include "fuzz_target.h"

namespace {

using claimpad::KeyDecoder;
using claimpad::fuzz::FuzzInput;
using claimpad::fuzz::fuzz_check;

// Takes every key that is decided by `quiet_at`, checking each one.
void take_decided_keys(KeyDecoder& decoder, std::int64_t quiet_at, std::vector<int>& keys) {
  while (true) {
    const std::size_t waiting = decoder.bytes_waiting();
    const std::optional<int> key = decoder.take_key(quiet_at);
    if (!key) {
      fuzz_check(decoder.bytes_waiting() == waiting, "an undecided key takes no bytes");
      return;
    }
    fuzz_check((*key >= 0 && *key <= 255) || *key == claimpad::Console::character_not_held,
               "a key is one code 0-255, or a character not held");
    fuzz_check(decoder.bytes_waiting() < waiting, "a key takes at least one byte");
    keys.push_back(*key);
  }
}

struct Read {
  std::string bytes;
  int late_by;       // how long after the last quiet moment they came, at most
  int read_after;    // how long after they came they were read
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const unsigned char settings = input.take_byte();
  const bool utf8 = (settings & 1) != 0;
  const int escape_wait = 1 + (settings >> 1);  // 1 to 128 ms
  std::vector<Read> reads;
  while (!input.rest().empty()) {
    const std::size_t length = input.take_byte() % 16;
    const unsigned char timing = input.take_byte();
    reads.push_back({std::string(input.take(length)), (timing & 15) * 16, (timing >> 4) * 16});
  }

  // The reads as they came, with the checks of every decision on the way.
  KeyDecoder decoder(utf8, escape_wait);
  std::int64_t now = 1000;
  std::vector<int> keys;
  for (const Read& read : reads) {
    const std::int64_t arrived_after = now;
    now += read.late_by + read.read_after;
    decoder.add_bytes(read.bytes, arrived_after, now);
    // A Ctrl-C at the front is taken at once, ahead of the decisions.
    if (decoder.bytes_waiting() == read.bytes.size() && !read.bytes.empty()) {
      fuzz_check(decoder.take_leading_ctrl_c() == (read.bytes[0] == '\x03'),
                 "only a leading Ctrl-C is taken ahead");
    }
    take_decided_keys(decoder, now, keys);
    const std::optional<std::int64_t> deadline = decoder.decision_time();
    if (deadline) {
      fuzz_check(*deadline > now, "a key still open is decided later");
      const std::size_t before = keys.size();
      take_decided_keys(decoder, *deadline, keys);
      fuzz_check(keys.size() > before, "a key is decided by its decision time");
      now = *deadline;
    }
  }
  take_decided_keys(decoder, now + escape_wait, keys);
  fuzz_check(decoder.empty(), "nothing waits once the escape wait has passed");
  fuzz_check(!decoder.decision_time(), "an empty queue waits for nothing");

  // The same bytes, all come at one moment: cut into the same reads, or
  // added at once, they make the same keys.
  KeyDecoder cut(utf8, escape_wait), whole(utf8, escape_wait);
  std::vector<int> cut_keys, whole_keys;
  std::string all;
  for (const Read& read : reads) {
    cut.add_bytes(read.bytes, 5000);
    take_decided_keys(cut, 5000, cut_keys);
    all += read.bytes;
  }
  whole.add_bytes(all, 5000);
  take_decided_keys(whole, 5000, whole_keys);
  take_decided_keys(cut, 5000 + escape_wait, cut_keys);
  take_decided_keys(whole, 5000 + escape_wait, whole_keys);
  fuzz_check(cut.empty() && whole.empty(), "all bytes are taken");
  fuzz_check(cut_keys == whole_keys, "how the reads cut bytes that came together does not matter");
  return 0;
}
