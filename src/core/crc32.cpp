/*
 * Computes the checksum one byte at a time through a 256-entry table built on the first call.
 */
#include "core/crc32.h"

#include <array>

namespace claimpad {

std::uint32_t crc32_update(std::uint32_t crc, std::span<const unsigned char> bytes) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> entries{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
    return entries;
  }();
  // Undoes the complement of the previous return, so blocks chain.
  crc = ~crc;
  for (unsigned char byte : bytes) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

}  // namespace claimpad
