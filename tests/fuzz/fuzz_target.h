// What every fuzz target in this folder is: one function that takes any
// bytes. libFuzzer calls it with inputs it makes up (the fuzz build); the
// replay program calls it with every file of the target's corpus (the
// normal build, run by ctest). A target checks what must hold with
// fuzz_check, which ends the process so that both notice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace claimpad::fuzz {

// Aborts with the broken rule on standard error when `holds` is false.
inline void fuzz_check(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", rule);
  std::abort();
}

// The input taken apart piece by piece; once it runs out, every piece is
// empty, so any input gives a whole set of pieces.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  // One byte, or 0 when none is left.
  unsigned char take_byte() {
    if (rest_.empty()) return 0;
    const unsigned char byte = static_cast<unsigned char>(rest_[0]);
    rest_.remove_prefix(1);
    return byte;
  }
  // A piece of up to `count` bytes.
  std::string_view take(std::size_t count) {
    const std::string_view piece = rest_.substr(0, count);
    rest_.remove_prefix(piece.size());
    return piece;
  }
  // A piece whose length comes first, as two bytes, least significant first.
  std::string_view take_piece() {
    const std::size_t low = take_byte();
    const std::size_t high = take_byte();
    return take(low | (high << 8));
  }
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

}  // namespace claimpad::fuzz
