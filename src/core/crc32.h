// The CRC-32 that zlib computes (reflected, polynomial 0xEDB88320), which
// the program files of the hand-off and the store's journal end with.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace claimpad {

// The CRC of `bytes` carried on from the CRC of the bytes before them (0 to
// start), so a long file can be checked block by block.
std::uint32_t crc32_update(std::uint32_t crc, std::span<const unsigned char> bytes);

inline std::uint32_t crc32_of(std::string_view bytes) {
  return crc32_update(0, {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
}

}  // namespace claimpad
