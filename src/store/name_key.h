// Names as the by-provider and by-patient reports group them: without case,
// without outer blanks, and with every inner run of blanks as one blank, so
// "DR JONES", "dr  jones" and " Dr Jones" are one provider. The letters of
// code page 437 that have both cases (such as "é" and "É") are alike too.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string_view>

namespace claimpad {

// The widest name a billing file stores (the provider).
inline constexpr std::size_t longest_name = 20;

struct NameKey {
  std::array<char, longest_name> bytes{};
  std::uint8_t length = 0;

  std::string_view text() const { return {bytes.data(), length}; }
  bool operator==(const NameKey& other) const { return text() == other.text(); }
  auto operator<=>(const NameKey& other) const { return text() <=> other.text(); }
};

// The key of a stored name (its first `longest_name` bytes).
NameKey name_key(std::string_view name);

// The name without its outer blanks (and NULs), as the reports show it.
std::string_view shown_name(std::string_view name);

}  // namespace claimpad
