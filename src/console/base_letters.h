// The plain letter a typed letter with marks is held as, when code page 437
// lacks the letter itself: Í is held as I, Ş as S, Ł as L.
#pragma once

#include <cstddef>
#include <optional>

namespace claimpad {

struct BaseLetter {
  char32_t character;
  char letter;
};

// Every character whose canonical decomposition starts with an ASCII letter,
// with that letter, sorted by character (made from the Unicode data by
// scripts/make-base-letters.py).
extern const BaseLetter decomposed_base_letters[];
extern const std::size_t decomposed_base_letter_count;

// The base letter of a character: the first letter of its canonical
// decomposition when that is ASCII, or, for the letters without one whose
// base is plain to every reader (a stroke, a slash, no dot), that base.
// Nothing for any other character.
std::optional<char> base_letter(char32_t character);

}  // namespace claimpad
