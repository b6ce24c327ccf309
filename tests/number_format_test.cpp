#include "core/number_format.h"

#include "console/number_print.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "console/text_screen.h"
#include "core/failure.h"
#include "support/scripted_console.h"

namespace claimpad {
namespace {

// An amount as the program holds it: typed, stored in single precision,
// widened back to double for formatting.
double held(double typed) { return static_cast<double>(static_cast<float>(typed)); }

std::string digit_text(const DecimalDigits& d) {
  std::string text;
  for (auto digit : d.digits) text += static_cast<char>('0' + digit);
  return text;
}

// ---------------------------------------------------------------------------
// decimal_digits

TEST(DecimalDigits, TruncatingWorkFormLeavesFourteenthDigitLow) {
  // Both are exact halves at the fifteenth digit; correct rounding would give
  // ...5938 and 1E14, the working form gives one less.
  const DecimalDigits a = decimal_digits(1234.56005859375);
  EXPECT_FALSE(a.is_zero);
  EXPECT_FALSE(a.negative);
  EXPECT_EQ(a.k, 4);
  EXPECT_EQ(digit_text(a), "12345600585937");

  const DecimalDigits b = decimal_digits(99999999999999.5);
  EXPECT_EQ(b.k, 14);
  EXPECT_EQ(digit_text(b), "99999999999999");
}

TEST(DecimalDigits, ZeroOfEitherSignHasNoDigitsAndNoSign) {
  for (double zero : {0.0, -0.0}) {
    const DecimalDigits d = decimal_digits(zero);
    EXPECT_TRUE(d.is_zero);
    EXPECT_FALSE(d.negative);
    EXPECT_EQ(d.k, 0);
    EXPECT_EQ(digit_text(d), "00000000000000");
  }
}

TEST(DecimalDigits, SignAndExponent) {
  struct Case {
    double value;
    bool negative;
    int k;
    const char* digits;
  };
  const Case cases[] = {
      {1, false, 1, "10000000000000"},
      {0.5, false, 0, "50000000000000"},
      {-0.25, true, 0, "25000000000000"},
      {0.0625, false, -1, "62500000000000"},  // leading 0 digit dropped
      {1e-14, false, -13, "10000000000000"},
      {-2.5e20, true, 21, "25000000000000"},
      // Fifteen 9s: the round carries out of d1 into the next decade.
      {0.999999999999999, false, 1, "10000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const DecimalDigits d = decimal_digits(c.value);
    EXPECT_EQ(d.negative, c.negative);
    EXPECT_EQ(d.k, c.k);
    EXPECT_EQ(digit_text(d), c.digits);
  }
}

// The 14 digits as one integer with its decade, from an exact decimal
// expansion rounded half up on the fifteenth digit.
struct Decade {
  int k;
  std::int64_t digits;
};

Decade reference_digits(double value) {
  char text[80];
  std::snprintf(text, sizeof text, "%.40e", std::fabs(value));  // d.ddd...e+XX
  std::int64_t n = text[0] - '0';
  for (int i = 2; i < 15; ++i) n = n * 10 + (text[i] - '0');
  int k = std::atoi(text + 43) + 1;
  if (text[15] >= '5') ++n;
  if (n == 100000000000000) {
    n /= 10;
    ++k;
  }
  return {k, n};
}

Decade as_decade(const DecimalDigits& d) {
  std::int64_t n = 0;
  for (auto digit : d.digits) n = n * 10 + digit;
  return {d.k, n};
}

// The dropped remainders only ever make the working form smaller than the
// value, and by far less than one unit of the fourteenth digit: the result
// is the correctly rounded digit string or the one just below it.
TEST(DecimalDigits, IsCorrectOrOneLowAcrossTheWholeRange) {
  std::mt19937_64 random(20240611);
  std::uniform_int_distribution<std::uint64_t> any_bits;
  int low_by_one = 0;
  for (int i = 0; i < 200000; ++i) {
    double value;
    do {
      value = std::bit_cast<double>(any_bits(random));
    } while (!std::isfinite(value) || value == 0);
    if (i % 2 == 0) value = held(std::fmod(value, 2e6));  // amounts too
    if (value == 0) continue;
    const Decade want = reference_digits(value);
    const Decade got = as_decade(decimal_digits(value));
    const bool same = got.k == want.k && got.digits == want.digits;
    const bool one_low =
        (got.k == want.k && got.digits == want.digits - 1) ||
        (got.k == want.k - 1 && want.digits == 10000000000000 &&
         got.digits == 99999999999999);
    ASSERT_TRUE(same || one_low) << std::hexfloat << value << " gave " << got.digits
                                 << "E" << got.k << ", exact rounds to " << want.digits
                                 << "E" << want.k;
    if (one_low) ++low_by_one;
  }
  // The working form is not simply correct rounding in disguise.
  EXPECT_GT(low_by_one, 0);
}

// ---------------------------------------------------------------------------
// format_free

TEST(FormatFree, Table) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {20, "20"},
      {2.5, "2.5"},
      {-3, "-3"},
      {0.5, "0.5"},
      {-0.25, "-0.25"},
      {held(0.1), "0.10000000149012"},
      {2.0 / 3.0, "0.66666666666667"},
      {1e7, "10000000"},
      {1234567890123, "1234567890123"},
      {12345678901234, "1.2345678901234E13"},
      {10000000000000, "1E13"},
      {-2.5e20, "-2.5E20"},
      {1e-14, "0.00000000000001"},
      {1.5e-15, "0.0000000000000015"},
      {1e-16, "1E-16"},
      // The low fourteenth digit shows through in both forms.
      {1234.56005859375, "1234.5600585937"},
      {99999999999999.5, "9.9999999999999E13"},
      // Typed amounts held in single precision, exact halves at the fifteenth
      // digit, which the working form leaves one low as well.
      {held(4965.6), "4965.6000976562"},
      {held(15472.29), "15472.290039062"},
      {held(4989.81), "4989.8100585937"},
      // File and line numbers print as their digits.
      {9, "9"},
      {10, "10"},
      {100, "100"},
      {12345, "12345"},
      // Single-precision amounts show their held value.
      {held(0.005), "0.0049999998882413"},
      {held(-1e-20), "-9.9999996826552E-21"},
      {1e300, "1E300"},
      {-1e-300, "-1E-300"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_free(c.value), c.text) << std::hexfloat << c.value;
  }
}

TEST(FormatFree, LongestTextIsThirtyOneCharacters) {
  // Sign, "0.", fourteen zeros, fourteen digits.
  const std::string longest = format_free(-1.2345678901234e-15);
  EXPECT_EQ(longest, "-0.0000000000000012345678901234");
  EXPECT_EQ(longest.size(), 31u);
}

TEST(FormatFree, ExtremesOfTheDoubleRange) {
  EXPECT_EQ(format_free(std::numeric_limits<double>::max()).substr(0, 13), "1.79769313486");
  EXPECT_NE(format_free(std::numeric_limits<double>::max()).find("E308"), std::string::npos);
  const std::string tiny = format_free(std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(tiny.substr(0, 12), "4.9406564584");
  EXPECT_EQ(tiny.substr(tiny.size() - 5), "E-324");
}

TEST(FormatFree, NeverHasBlanksAndStaysWithinLength) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> decade(-40, 40);
  for (int i = 0; i < 20000; ++i) {
    const double value = mantissa(random) * std::pow(10.0, decade(random));
    const std::string text = format_free(value);
    ASSERT_GE(text.size(), 1u);
    ASSERT_LE(text.size(), 31u) << text;
    ASSERT_EQ(text.find(' '), std::string::npos) << text;
    ASSERT_NE(text.back(), '.') << text;
  }
}

// ---------------------------------------------------------------------------
// The mask reader

TEST(ReadUsingMask, Parts) {
  struct Case {
    const char* mask;
    const char* prefix;
    int width, integer_places, decimals;
    bool commas;
    const char* suffix;
  };
  const Case cases[] = {
      {"$###,###.##", "$", 10, 7, 2, true, ""},
      {"###,###.##", "", 10, 7, 2, true, ""},
      {"##", "", 2, 2, 0, false, ""},
      {"Sum: ##.## EUR", "Sum: ", 5, 2, 2, false, " EUR"},
      {".##", "", 3, 0, 2, false, ""},
      {"a.b#.#", "a.b", 3, 1, 1, false, ""},  // a point before a letter is literal
      {",##", ",", 2, 2, 0, false, ""},       // so is a comma before the field
      {"#,#.#,#", "", 5, 3, 1, true, ",#"},   // a comma after the point ends it
      {"##.#.#", "", 4, 2, 1, false, ".#"},   // so does a second point
      {"$$#", "$$", 1, 1, 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    const UsingMask m = read_using_mask(c.mask);
    EXPECT_EQ(m.prefix, c.prefix);
    EXPECT_EQ(m.width, c.width);
    EXPECT_EQ(m.integer_places, c.integer_places);
    EXPECT_EQ(m.decimals, c.decimals);
    EXPECT_EQ(m.commas, c.commas);
    EXPECT_EQ(m.suffix, c.suffix);
  }
}

void expect_error_20(const std::string& mask) {
  try {
    format_using(mask, 1.0);
    ADD_FAILURE() << "no error for a mask of " << mask.size() << " characters: " << mask;
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, 20);
    EXPECT_EQ(error.site, ErrorSite::format_using);
  }
}

TEST(ReadUsingMask, MaskWithoutFieldIsError20) {
  for (const char* mask : {"", "$", "abc", ",,,", "...", "$.,", "0.00"}) {
    SCOPED_TRACE(mask);
    expect_error_20(mask);
    EXPECT_THROW(read_using_mask(mask), RunTimeError);
  }
}

TEST(ReadUsingMask, MaskOf256CharactersOrMoreIsError20) {
  const std::string longest = std::string(253, ' ') + "##";
  ASSERT_EQ(longest.size(), 255u);
  EXPECT_EQ(format_using(longest, 7), std::string(253, ' ') + " 7");

  expect_error_20(longest + " ");
  expect_error_20(std::string(300, '#'));
}

// ---------------------------------------------------------------------------
// format_using with the program's masks

struct AmountCase {
  double typed;
  const char* field;  // 10 characters
};

// Every row is typed as an amount and held in single precision.
const AmountCase amount_table[] = {
    {0, "      0.00"},
    {0.5, "      0.50"},
    {5, "      5.00"},
    {-5, "     -5.00"},
    {19.99, "     19.99"},
    {123.456, "    123.46"},
    {1234.5, "  1,234.50"},
    {-1234.5, " -1,234.50"},
    {0.01, "      0.01"},
    {0.004, "      0.00"},
    {0.005, "      0.00"},
    {-0.004, "     -0.00"},
    {0.025, "      0.02"},
    {1.235, "      1.23"},
    {2.675, "      2.67"},
    {999999.9, "999,999.88"},
    {999999.95, "999,999.94"},
    {999999.99, "1000000.00"},
    {1234567, "1234567.00"},
    {-99999.99, "-99,999.99"},
    {-100000, "%00,000.00"},
    {-999999, "%99,999.00"},
    {-1234567, "%234567.00"},
    {12345678, "%%%%%%%.00"},
    {-12345678, "%%%%%%%.00"},
    {1e-20, "      0.00"},
    {-1e-20, "     -0.00"},
    // Further edges of the field.
    {-123456.5, "%23,456.50"},
    {123456, "123,456.00"},
    {-12345.5, "-12,345.50"},
    {999.999, "  1,000.00"},  // held as 999.9990234375: the carry adds a digit
    {999.995, "    999.99"},  // held as 999.9949951171875
    {9999999, "9999999.00"},
    {10000000, "%%%%%%%.00"},
    // An exact half cent (the text ends in its 5) rounds away from zero.
    {0.125, "      0.13"},
    {-0.125, "     -0.13"},
    {10.375, "     10.38"},
    {150000.13, "150,000.13"},  // held as 150000.125
    {-150000.13, "%50,000.13"},
    {0.995, "      0.99"},  // held as 0.9950000047683716: 5 then 0 keeps
    {-0.0, "      0.00"},  // a zero of either sign has no sign
};

TEST(FormatUsing, AmountMaskTable) {
  for (const AmountCase& c : amount_table) {
    EXPECT_EQ(format_using(amount_mask, held(c.typed)), c.field) << c.typed;
  }
}

TEST(FormatUsing, MoneyMaskIsDollarThenTheSameField) {
  for (const AmountCase& c : amount_table) {
    EXPECT_EQ(format_using(money_mask, held(c.typed)), std::string("$") + c.field)
        << c.typed;
  }
}

TEST(FormatUsing, MasksKeepTheirWidthForEveryValue) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> amount(-2e7f, 2e7f);
  std::uniform_real_distribution<float> small(-2.0f, 2.0f);
  for (int i = 0; i < 20000; ++i) {
    const double value = i % 2 ? amount(random) : small(random);
    ASSERT_EQ(format_using(amount_mask, value).size(), 10u) << value;
    const std::string money = format_using(money_mask, value);
    ASSERT_EQ(money.size(), 11u) << value;
    ASSERT_EQ(money[0], '$') << value;
  }
}

// ---------------------------------------------------------------------------
// format_using with other masks: the field rules in general

TEST(FormatUsing, OtherMasks) {
  struct Case {
    const char* mask;
    double value;
    const char* text;
  };
  const Case cases[] = {
      {"##", 7, " 7"},
      {"##", 7.5, " 8"},    // a final 5 rounds up with no decimals too
      {"##", 7.25, " 7"},
      {"##", -7, "-7"},
      {"##", -17, "%7"},
      {"#", 12, "%"},
      {"##", 99.5, "%%"},   // the round carries into a third digit
      {"#,###", 1234, "1,234"},
      {"#,###", 123, "  123"},
      {"#,###", 12345, "12345"},  // commas only while they fit
      {"#,###", -1234, "%,234"},
      {"##,###,###.#", 1234567.25, " 1,234,567.3"},
      {"Sum: ##.## EUR", 3, "Sum:  3.00 EUR"},
      {"##.###", 0.0005, " 0.001"},
      {"##.###", 1e-16, " 0.000"},
      {"###.####", 1.5e-15, "  0.0000"},
      {"##########", 2.5e20, "%%%%%%%%%%"},
      {"#################", 1234567890123456.0, " 1234567890123500"},
      {"###.", 5, "   5"},   // a point without decimals is not shown
      {".##", 0.25, ".25"},  // no integer place: no 0 in front
      {".##", -0.25, "%25"},
      {".##", 3, ".00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_using(c.mask, c.value), c.text) << c.mask << " " << c.value;
  }
}

// ---------------------------------------------------------------------------
// Printing

TEST(PrintNumber, PrintsTheTextAtTheCursorInTheCurrentColour) {
  testing::ScriptedConsole console;
  TextScreen screen(console);
  screen.set_color(15, 1);
  screen.move_cursor(3, 5);
  screen.print_text("FILE # ");
  print_number(screen, 12);
  EXPECT_EQ(testing::text_at(screen, 3, 5, 10), "FILE # 12 ");
  EXPECT_EQ(screen.cursor_row(), 3);
  EXPECT_EQ(screen.cursor_column(), 14);  // nine columns
  EXPECT_TRUE(testing::attribute_run(screen, 3, 12, 2, attribute_of(15, 1)));
}

TEST(PrintUsing, PrintsTheMaskTextAtTheCursor) {
  testing::ScriptedConsole console;
  TextScreen screen(console);
  screen.set_color(15, 4);
  screen.move_cursor(24, 60);
  print_using(screen, money_mask, held(-1234.5));
  EXPECT_EQ(testing::text_at(screen, 24, 60, 11), "$ -1,234.50");
  EXPECT_EQ(screen.cursor_column(), 71);
  EXPECT_TRUE(testing::attribute_run(screen, 24, 60, 11, attribute_of(15, 4)));
  EXPECT_EQ(screen.cell(24, 59).character, ' ');
  EXPECT_NE(screen.cell(24, 59).attribute, attribute_of(15, 4));
}

TEST(PrintUsing, WrapsLikeAnyPrintedText) {
  testing::ScriptedConsole console;
  TextScreen screen(console);
  screen.move_cursor(2, 75);
  print_using(screen, amount_mask, 5);
  EXPECT_EQ(testing::text_at(screen, 2, 75, 6), "      ");
  EXPECT_EQ(testing::text_at(screen, 3, 1, 4), "5.00");
}

}  // namespace
}  // namespace claimpad
