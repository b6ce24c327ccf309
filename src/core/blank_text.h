// What a text field holds when it holds nothing: blanks, or NUL bytes (a
// record read past the end of its file, or a field never written). Every
// test of a blank field of a billing file, a blank name or a blank date is
// this one.
#pragma once

#include <algorithm>
#include <string_view>

namespace claimpad {

constexpr bool is_blank_byte(char c) { return c == ' ' || c == '\0'; }

constexpr bool is_blank_text(std::string_view text) {
  return std::all_of(text.begin(), text.end(), is_blank_byte);
}

}  // namespace claimpad
