// Code page 437: the character set of the text display.
//
// Every cell holds a code 0-255. The terminal shows it as the code page 437
// glyph: through UTF-8 (code 0 as a blank, the control codes 1-31 and 127 as
// their graphic symbols), or, when the terminal's locale is not UTF-8, as a
// one-byte ASCII look-alike. Typed text comes back the other way: a Unicode
// character that code page 437 has is delivered as its code, a letter it
// lacks as its base letter.
#pragma once

#include <optional>
#include <string_view>

namespace claimpad {

// The Unicode character shown for a code (0 shows as U+0020).
char32_t cp437_to_unicode(unsigned char code);

// The UTF-8 bytes of the glyph of a code (one to three bytes).
std::string_view cp437_utf8(unsigned char code);

// A printable ASCII character that looks like the glyph of a code.
char cp437_ascii(unsigned char code);

// The code of a typed Unicode character. Printable ASCII gives itself, the
// glyphs of 128-255 give their codes. The symbols of the control codes 1-31
// and 127 give nothing: typing a note sign must not act as Enter.
std::optional<unsigned char> cp437_from_unicode(char32_t character);

// The code a typed character is held as: its own code when code page 437
// has it (É, Ñ, ü stay), otherwise its base letter (base_letters.h: Í is
// held as I). Nothing when it has neither: such a key is refused with the
// bell, never dropped without a word.
std::optional<unsigned char> cp437_typed(char32_t character);

// Whether a locale name says UTF-8: its codeset (after '.', before '@')
// is UTF-8 in any spelling the C library accepts ("UTF-8", "utf8", ...).
bool locale_name_is_utf8(std::string_view name);

// Whether the character type locale the environment chooses is UTF-8: the
// name in the first non-empty of LC_ALL, LC_CTYPE and LANG (none: the C
// locale). Only the name counts, so no locale file is read and the
// program's own locale is left alone; a UTF-8 locale that is not installed
// still says how the terminal encodes.
bool environment_locale_is_utf8();

}  // namespace claimpad
