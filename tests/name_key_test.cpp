// The names the reports group by: alike without case, outer blanks and
// inner runs of blanks, and shown as stored without outer blanks.

#include "store/name_key.h"

#include <gtest/gtest.h>

#include <string>

namespace claimpad {
namespace {

TEST(NameKey, NamesAlikeWithoutCaseAndBlanksGroupTogether) {
  struct Case {
    std::string a;
    std::string b;
    bool alike;
  };
  const Case cases[] = {
      {"DR JONES", "dr jones", true},
      {"DR JONES", "  DR JONES   ", true},
      {"DR JONES", "DR    JONES", true},
      {"DR JONES", std::string("DR JONES\0\0", 10), true},
      {"Dr  Jones ", " dR jOnEs", true},
      {"M\x81LLER", "M\x9aLLER", true},  // code page 437 u and U with diaeresis
      {"\x82LISE", "\x90LISE", true},    // e and E acute
      {"", "          ", true},
      {"DR JONES", "DR JONE", false},
      {"DR JONES", "DRJONES", false},
      {"DR JONES", "DR JONES JR", false},
      {"MULLER", "M\x9aLLER", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(name_key(c.a) == name_key(c.b), c.alike) << "\"" << c.a << "\" \"" << c.b << "\"";
  }
  EXPECT_EQ(name_key("  dr   jones ").text(), "DR JONES");
}

TEST(NameKey, OnlyTheStoredWidthCounts) {
  EXPECT_EQ(name_key("ABCDEFGHIJKLMNOPQRSTUVWXYZ").text(), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(name_key(std::string(25, ' ') + "X").text(), "") << "beyond the stored width";
}

TEST(ShownName, DropsOnlyOuterBlanks) {
  EXPECT_EQ(shown_name("  Dr  Jones  "), "Dr  Jones");
  EXPECT_EQ(shown_name(std::string("SMITH\0\0\0", 8)), "SMITH");
  EXPECT_EQ(shown_name("   "), "");
}

}  // namespace
}  // namespace claimpad
