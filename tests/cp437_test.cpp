#include "console/cp437.h"

#include <gtest/gtest.h>

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

namespace claimpad {
namespace {

struct GlyphCase {
  unsigned char code;
  const char* utf8;
  char ascii;
};

TEST(Cp437, KnownGlyphs) {
  const GlyphCase cases[] = {
      {0, " ", ' '},           {1, "\u263A", 'o'},   {3, "\u2665", 'v'},
      {7, "\u2022", '*'},      {8, "\u25D8", '#'},   {10, "\u25D9", '#'},
      {13, "\u266A", 'd'},     {27, "\u2190", '<'},  {31, "\u25BC", 'v'},
      {32, " ", ' '},          {'A', "A", 'A'},      {'~', "~", '~'},
      {127, "\u2302", '^'},    {128, "\u00C7", 'C'}, {130, "\u00E9", 'e'},
      {179, "\u2502", '|'},    {196, "\u2500", '-'}, {201, "\u2554", '+'},
      {205, "\u2550", '='},    {219, "\u2588", '#'}, {225, "\u00DF", 'B'},
      {227, "\u03C0", 'n'},    {248, "\u00B0", 'o'}, {254, "\u25A0", '#'},
      {255, "\u00A0", ' '},
  };
  for (const GlyphCase& c : cases) {
    EXPECT_EQ(cp437_utf8(c.code), c.utf8) << "code " << int(c.code);
    EXPECT_EQ(cp437_ascii(c.code), c.ascii) << "code " << int(c.code);
  }
}

// Decodes one UTF-8 character; -1 when the bytes are not exactly one.
long decode_one(std::string_view bytes) {
  if (bytes.empty()) return -1;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || length != bytes.size()) return -1;
  long value = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if ((b & 0xC0) != 0x80) return -1;
    value = (value << 6) | (b & 0x3F);
  }
  return value;
}

TEST(Cp437, EveryGlyphIsOneUtf8CharacterOfItsTable) {
  std::set<std::string> seen;
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<unsigned char>(code);
    const std::string_view glyph = cp437_utf8(c);
    EXPECT_EQ(decode_one(glyph), static_cast<long>(cp437_to_unicode(c))) << "code " << code;
    // Nothing a terminal would act on instead of showing.
    EXPECT_GE(cp437_to_unicode(c), U' ') << "code " << code;
    EXPECT_NE(cp437_to_unicode(c), U'\x7f') << "code " << code;
    if (code != 0) {
      EXPECT_TRUE(seen.insert(std::string(glyph)).second) << "code " << code;
    }
  }
}

TEST(Cp437, EveryAsciiLookAlikeIsPrintable) {
  for (int code = 0; code < 256; ++code) {
    const char a = cp437_ascii(static_cast<unsigned char>(code));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << "code " << code;
  }
}

TEST(Cp437, TypedCharactersComeBackAsTheirCodes) {
  for (int code = 32; code < 256; ++code) {
    if (code == 127) continue;
    const auto c = static_cast<unsigned char>(code);
    EXPECT_EQ(cp437_from_unicode(cp437_to_unicode(c)), c) << "code " << code;
  }
}

TEST(Cp437, ControlSymbolsAndForeignCharactersHaveNoCode) {
  for (int code = 1; code < 32; ++code) {
    EXPECT_FALSE(cp437_from_unicode(cp437_to_unicode(static_cast<unsigned char>(code))))
        << "code " << code;
  }
  EXPECT_FALSE(cp437_from_unicode(U'\u2302'));  // the house of 127
  EXPECT_FALSE(cp437_from_unicode(U'\u20AC'));  // euro sign
  EXPECT_FALSE(cp437_from_unicode(U'\r'));
  EXPECT_FALSE(cp437_from_unicode(U'\x7f'));
  EXPECT_FALSE(cp437_from_unicode(U'\U0001F600'));
}

// What every character of Latin-1 (from U+00A0) and Latin Extended-A is
// held as when typed, sixteen characters a row: '*' itself (code page 437
// has it), '!' nothing (the bell), a letter that base letter.
TEST(Cp437, TypedLatinLettersAreHeldAsThemselvesOrTheirBaseLetter) {
  struct Block {
    char32_t first;
    const char* held_as;
  };
  const Block blocks[] = {
      {0x00A0, "****!*!!!!***!!!"},  // no-break space ... macron
      {0x00B0, "***!!*!*!!****!*"},  // degree ... inverted question mark
      {0x00C0, "AAAA****E*EEIIII"},  // A grave ... I diaeresis
      {0x00D0, "!*OOOO*!OUUU*Y!*"},  // eth ... sharp s
      {0x00E0, "***a************"},  // a grave ... i diaeresis
      {0x00F0, "!****o**o****y!*"},  // eth ... y diaeresis
      {0x0100, "AaAaAaCcCcCcCcDd"},  // A macron ... d caron
      {0x0110, "DdEeEeEeEeEeGgGg"},  // D stroke ... g breve
      {0x0120, "GgGgHhHhIiIiIiIi"},  // G dot ... i ogonek
      {0x0130, "Ii!!JjKk!LlLlLl!"},  // I dot, dotless i, IJ ... L middle dot
      {0x0140, "!LlNnNnNn!!!OoOo"},  // l middle dot, L stroke ... o breve
      {0x0150, "Oo!!RrRrRrSsSsSs"},  // O double acute, OE ... s cedilla
      {0x0160, "SsTtTtTtUuUuUuUu"},  // S caron, T stroke ... u ring
      {0x0170, "UuUuWwYyYZzZzZz!"},  // U double acute ... long s
  };
  for (const Block& block : blocks) {
    for (int i = 0; i < 16; ++i) {
      const char32_t c = block.first + static_cast<char32_t>(i);
      const char want = block.held_as[i];
      const std::optional<unsigned char> held = cp437_typed(c);
      SCOPED_TRACE(::testing::Message() << "U+" << std::hex << static_cast<unsigned>(c));
      if (want == '!') {
        EXPECT_FALSE(held.has_value());
      } else if (want == '*') {
        ASSERT_TRUE(held.has_value());
        EXPECT_EQ(cp437_to_unicode(*held), c);
      } else {
        EXPECT_EQ(held, std::optional<unsigned char>(static_cast<unsigned char>(want)));
      }
    }
  }
}

TEST(Cp437, BaseLettersBeyondLatinOneAndExtendedA) {
  EXPECT_EQ(cp437_typed(U'\u1EA0'), std::optional<unsigned char>('A'));  // A dot below
  EXPECT_EQ(cp437_typed(U'\u01CD'), std::optional<unsigned char>('A'));  // A caron
  EXPECT_EQ(cp437_typed(U'\u212A'), std::optional<unsigned char>('K'));  // Kelvin sign
  EXPECT_EQ(cp437_typed(U'\u0192'), std::optional<unsigned char>(159));  // f hook is held
  EXPECT_FALSE(cp437_typed(U'\u20AC'));                                   // euro sign
  EXPECT_FALSE(cp437_typed(U'\u0301'));                                   // a lone accent
  EXPECT_FALSE(cp437_typed(U'\u03AC'));  // Greek alpha with tonos: not an ASCII base
  EXPECT_FALSE(cp437_typed(U'\uFF21'));  // fullwidth A: only a compatibility form
}

// Sets or unsets (nullptr) an environment variable for one scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old != nullptr) saved_ = old;
    value != nullptr ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedVariable() { saved_ ? setenv(name_, saved_->c_str(), 1) : unsetenv(name_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(Cp437, TheLocaleVariablesOfTheEnvironmentDecideUtf8) {
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {"C.UTF-8", nullptr, nullptr, true},
      {"C", nullptr, nullptr, false},
      {"POSIX", "C.UTF-8", "C.UTF-8", false},       // LC_ALL stands over the rest
      {nullptr, "C.utf8", "C", true},               // then LC_CTYPE over LANG
      {"", "", "en_US.UTF-8", true},                // empty counts as unset
      {nullptr, nullptr, "de_DE.utf-8@euro", true},  // a modifier after the codeset
      {nullptr, nullptr, "de_DE@euro", false},
      {nullptr, nullptr, "en_US", false},            // no codeset: not UTF-8
      {nullptr, nullptr, "en_US.ISO-8859-1", false},
      {nullptr, nullptr, "ja_JP.UTF-16", false},
      {nullptr, nullptr, nullptr, false},            // the C locale
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lc_all ? c.lc_all : "-") + " " + (c.lc_ctype ? c.lc_ctype : "-") +
                 " " + (c.lang ? c.lang : "-"));
    const ScopedVariable lc_all("LC_ALL", c.lc_all);
    const ScopedVariable lc_ctype("LC_CTYPE", c.lc_ctype);
    const ScopedVariable lang("LANG", c.lang);
    EXPECT_EQ(environment_locale_is_utf8(), c.utf8);
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C") << "the program's own locale stays";
    // Where the locale is installed, the C library reads it the same way.
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
      const std::string codeset = nl_langinfo(CODESET);
      EXPECT_EQ(codeset == "UTF-8", c.utf8) << codeset;
    }
    std::setlocale(LC_CTYPE, "C");
  }
}

}  // namespace
}  // namespace claimpad
