#include "store/name_key.h"

#include "core/blank_text.h"

namespace claimpad {

namespace {

// The upper case of a code page 437 letter; anything else stays.
constexpr unsigned char upper_case_of(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  switch (c) {
    case 0x87: return 0x80;  // c cedilla
    case 0x81: return 0x9A;  // u diaeresis
    case 0x82: return 0x90;  // e acute
    case 0x84: return 0x8E;  // a diaeresis
    case 0x86: return 0x8F;  // a ring
    case 0x91: return 0x92;  // ae
    case 0x94: return 0x99;  // o diaeresis
    case 0xA4: return 0xA5;  // n tilde
    default: return c;
  }
}

// The same as a table: a report takes the key of a name of every billing
// file of the store.
constexpr std::array<unsigned char, 256> upper_cases = [] {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = upper_case_of(static_cast<unsigned char>(c));
  return table;
}();

unsigned char upper_case(unsigned char c) { return upper_cases[c]; }

}  // namespace

NameKey name_key(std::string_view name) {
  name = shown_name(name.substr(0, longest_name));
  NameKey key;
  // The length counted apart from the key: a byte written into it could be
  // the length itself, as far as the compiler knows, and every step would
  // wait for the one before.
  std::size_t length = 0;
  bool after_blank = false;
  for (char c : name) {
    if (is_blank_byte(c)) {
      after_blank = true;
      continue;
    }
    if (after_blank) key.bytes[length++] = ' ';
    after_blank = false;
    key.bytes[length++] = static_cast<char>(upper_case(static_cast<unsigned char>(c)));
  }
  key.length = static_cast<std::uint8_t>(length);
  return key;
}

std::string_view shown_name(std::string_view name) {
  while (!name.empty() && is_blank_byte(name.front())) name.remove_prefix(1);
  while (!name.empty() && is_blank_byte(name.back())) name.remove_suffix(1);
  return name;
}

}  // namespace claimpad
