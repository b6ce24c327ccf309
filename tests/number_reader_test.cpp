// The item scan and the number reader, as tables of typed texts.
#include "core/number_reader.h"
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "console/line_input.h"

namespace claimpad {
namespace {

// ---- item scan ----

struct ScanCase {
  std::string_view line;
  std::size_t from;
  bool taken;
  std::string_view item;
  bool ended_at_comma;
  std::size_t next;
};

void expect_scan(const ScanCase& c, ItemKind kind) {
  const ScannedItem scanned = scan_item(c.line, c.from, kind);
  SCOPED_TRACE(testing::Message() << "line [" << c.line << "] from " << c.from << " as "
                                  << (kind == ItemKind::text ? "text" : "number"));
  ASSERT_EQ(scanned.taken, c.taken);
  if (!c.taken) return;
  EXPECT_EQ(scanned.item, c.item);
  EXPECT_EQ(scanned.ended_at_comma, c.ended_at_comma);
  EXPECT_EQ(scanned.next, c.next);
}

TEST(ItemScanTest, UnquotedTextsLoseOuterBlanksAndKeepEveryComma) {
  const ScanCase cases[] = {
      {"", 0, true, "", false, 1},
      {"   ", 0, true, "", false, 4},
      {"SMITH", 0, true, "SMITH", false, 5},
      {"  SMITH  ", 0, true, "SMITH", false, 9},
      {"SMITH, JOHN", 0, true, "SMITH, JOHN", false, 11},
      {"LEE, ANN  ", 0, true, "LEE, ANN", false, 10},
      {"SMITH,", 0, true, "SMITH,", false, 6},
      {"SMITH, ", 0, true, "SMITH,", false, 7},
      {"SMITH  ,JOHN", 0, true, "SMITH  ,JOHN", false, 12},
      {",X", 0, true, ",X", false, 2},
      {" ,", 0, true, ",", false, 2},
      {"A\"B\"C", 0, true, "A\"B\"C", false, 5},
      {"1,000", 0, true, "1,000", false, 5},
  };
  for (const ScanCase& c : cases) expect_scan(c, ItemKind::text);
}

// A number takes the whole line too, so that the reader sees its thousands
// commas; only a comma that ends the line is dropped.
TEST(ItemScanTest, UnquotedNumbersDropOnlyACommaThatEndsTheLine) {
  const ScanCase cases[] = {
      {"1,500.32", 0, true, "1,500.32", false, 8},
      {"  12,345  ", 0, true, "12,345", false, 10},
      {"1,", 0, true, "1", true, 2},
      {"1 ,", 0, true, "1", true, 3},
      {"1,500,", 0, true, "1,500", true, 6},
      {",", 0, true, "", true, 1},
      {"1, ", 0, true, "1,", false, 3},  // the comma does not end the line
      {"1,,", 0, true, "1,", true, 3},
      {"1 000", 0, true, "1 000", false, 5},
  };
  for (const ScanCase& c : cases) expect_scan(c, ItemKind::number);
}

TEST(ItemScanTest, QuotedItemsKeepBlanksAndCommas) {
  const ScanCase cases[] = {
      {"\"  SMITH  \"", 0, true, "  SMITH  ", false, 11},
      {"\"SMITH, JOHN\"", 0, true, "SMITH, JOHN", false, 13},
      {"  \"SMITH, JOHN\"", 0, true, "SMITH, JOHN", false, 15},
      // An opening quotation mark alone takes the rest of the line.
      {"\"SMITH, JOHN", 0, true, "SMITH, JOHN", false, 12},
      {"\"", 0, true, "", false, 1},
      {"\"\"", 0, true, "", false, 2},
      {"\"AB\"   ", 0, true, "AB", false, 7},
      {"\"AB\"", 0, true, "AB", false, 4},
      {"\"AB\" , ", 0, true, "AB", true, 6},
      {"\"AB\",", 0, true, "AB", true, 5},
      {"\"A\"B\"", 0, false, "", false, 0},
      {"\"AB\"X", 0, false, "", false, 0},
      {"\"AB\"  X", 0, false, "", false, 0},
  };
  for (const ScanCase& c : cases) {
    expect_scan(c, ItemKind::text);
    expect_scan(c, ItemKind::number);
  }
}

TEST(ItemScanTest, StartsAtTheScanPosition) {
  const ScanCase cases[] = {
      {"A,B", 2, true, "B", false, 3},
      {"A, \"B,C\"", 2, true, "B,C", false, 8},
      {"AB", 2, true, "", false, 3},  // at the end: the empty item
      {"AB", 3, false, "", false, 0}, // beyond the end: none
      {"", 1, false, "", false, 0},
  };
  for (const ScanCase& c : cases) expect_scan(c, ItemKind::text);
}

// ---- number reader ----

struct NumberCase {
  std::string_view item;
  double value;
};

void expect_number(const NumberCase& c) {
  double value = -12345.0;
  ASSERT_TRUE(read_number(c.item, value)) << "[" << c.item << "]";
  EXPECT_EQ(value, c.value) << "[" << c.item << "]";
  EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << "[" << c.item << "]";
}

void expect_no_number(std::string_view item) {
  double value = -12345.0;
  EXPECT_FALSE(read_number(item, value)) << "[" << item << "] read as " << value;
}

TEST(NumberReaderTest, DecimalNumbers) {
  const NumberCase cases[] = {
      {"", 0},
      {"12", 12},
      {"-12.50", -12.5},
      {"1E3", 1000},
      {"1e3", 1000},
      {"1.5e-2", 0.015},
      {"1.5E+2", 150},
      {".5", 0.5},
      {"5.", 5},
      {"1.00E2", 100},
      {"007", 7},
      {"0.25", 0.25},
      {"123.456", 123.456},
      {"0.1", 0.1},
      {"999999.99", 999999.99},
      {"999999.96", 999999.96},
      {"1E39", 1e39},  // beyond single precision: the caller's concern
      {"  5", 5},      // a quoted item may start with blanks
  };
  for (const NumberCase& c : cases) expect_number(c);
}

TEST(NumberReaderTest, SignRunsFlipOnEveryMinus) {
  const NumberCase cases[] = {
      {"--5", 5},   {"- 5", -5},  {"+-+5", -5}, {"+ - 5", -5},
      {"---5", -5}, {"+5", 5},    {" - -5", 5}, {"-.5", -0.5},
  };
  for (const NumberCase& c : cases) expect_number(c);
}

TEST(NumberReaderTest, ExponentsWithBlanksSignsAndMissingDigits) {
  const NumberCase cases[] = {
      {"12 E3", 12000},  {"1 E 3", 1000}, {"1E - 5", 0.00001}, {"1e--2", 100},
      {"12E+", 12},      {"12e-", 12},    {"12E ", 12},        {"2E0", 2},
      {"5E-0001", 0.5},  {"1.5E1", 15},   {"0.05E2", 5},       {"1E308", 1e308},
      {"1E-309", 1e-309}, {"12345678901234567891E-309", 12345678901234567891E-309},
      // The exponent is cut to the decimal shift of a long fraction.
      {"0.0000000001E10", 1},
  };
  for (const NumberCase& c : cases) expect_number(c);
}

TEST(NumberReaderTest, ZeroMantissaGivesZeroAndReadsNoExponent) {
  const NumberCase cases[] = {
      {"-", 0}, {"+", 0}, {".", 0}, {"+.", 0}, {"0", 0}, {"0.000", 0},
      {"-0", 0}, {"-0.0", 0}, {"000", 0}, {"0 E5", 0},
  };
  for (const NumberCase& c : cases) expect_number(c);
}

TEST(NumberReaderTest, BlankAfterTheNumberGivesZero) {
  const NumberCase cases[] = {
      {"12 34", 0}, {"1 000", 0}, {"12 X", 0}, {"12 E", 0}, {"-7 ", 0},
      {"1E5 ", 0},  {"1.5 .", 0}, {"3 ,", 0},
  };
  for (const NumberCase& c : cases) expect_number(c);
}

TEST(NumberReaderTest, MantissaMustStayBelowTwoToTheSixtyFour) {
  const NumberCase accepted[] = {
      {"18446744073709551615", 18446744073709551615.0},
      {"-18446744073709551615", -18446744073709551615.0},
      {"0018446744073709551615", 18446744073709551615.0},
      {"1844674407370955161.5", 1844674407370955161.5},
      {"18446744073709551615.000", 18446744073709551615.0},
      {"0.00000000000000000000000000001", 1e-29},
      {"9999999999999999999E-19", 0.9999999999999999999},
  };
  for (const NumberCase& c : accepted) expect_number(c);
  for (std::string_view item : {"18446744073709551616", "100000000000000000000",
                                "1.500000000000000000000", "18446744073709551615.1",
                                "1.8446744073709551616", "-99999999999999999999",
                                // a trailing zero of the fraction counts too
                                "1844674407370955161.50", "-1.8446744073709551620"}) {
    expect_no_number(item);
  }
}

TEST(NumberReaderTest, ValueIsRoundedOnceToTheNearestDouble) {
  // Each value is the compiler's correctly rounded reading of the same decimal.
  const NumberCase cases[] = {
      {"9007199254740993", 9007199254740993.0},  // halfway: to even
      {"9007199254740995", 9007199254740995.0},
      {"0.3", 0.3},
      {"2.675", 2.675},
      {"123456789012345678E-20", 123456789012345678E-20},
      {"17976931348623157E292", 1.7976931348623157e308},
      {"7.2057594037927933E16", 7.2057594037927933E16},
  };
  for (const NumberCase& c : cases) expect_number(c);
}

// Long mantissas whose exact value lies close to the middle between two
// doubles. Reading the digits into a double and then scaling by a power of
// ten rounds twice and misses every one of the first six; an 80-bit working
// form still misses the last two. The expected values are the compiler's
// correctly rounded readings of the same decimals.
TEST(NumberReaderTest, LongMantissasNearATieAreRoundedOnce) {
  const NumberCase cases[] = {
      {"0.0000000046759319687447761", 46759319687447761E-25},
      {"76550321.68230567235", 7655032168230567235E-11},
      {"41529671359590973E18", 41529671359590973E18},
      {"12477594802805.3977E17", 124775948028053977E13},
      {"-1.7941405066635238414E-10", -17941405066635238414E-29},
      {"5516625534626206424 E - 37", 5516625534626206424E-37},
      {"5801533618.166562557", 5801533618.166562557},
      {"183421711.93415434659", 183421711.93415434659},
  };
  for (const NumberCase& c : cases) expect_number(c);
}

TEST(NumberReaderTest, TotalExponentOutsideItsRangeIsNoNumber) {
  for (std::string_view item : {"1E400", "1E-400", "1E-310", "0.001E-307", "1E65535",
                                "1E-65535", "1E99999999999999999999", "1.25E-308",
                                "1E309 5"}) {
    expect_no_number(item);
  }
  // The total, not the typed exponent, is what counts; and a refusal stands
  // even when a blank follows.
  expect_number({"0.001E311", 1e308});
  expect_no_number("15E-310");
  expect_no_number("2.2250738585072014E-308");
}

TEST(NumberReaderTest, BeyondTheDoubleRangeIsNoNumber) {
  for (std::string_view item : {"2E308", "1.8E308", "18446744073709551615E308", "-2E308",
                                "17976931348623159E292"}) {
    expect_no_number(item);
  }
}

TEST(NumberReaderTest, AnythingElseAfterTheNumberIsNoNumber) {
  for (std::string_view item :
       {"12X", "$25", "X", "E5", "0E5", "0.0E5", "1.2.3", "..5", "1E2.5", "1D3", "5-",
        "12E", "-12e", "1E5X", "1E+-X", "+X", "- X", ".E1", "1,5", "\"5\"", "5%", "1E 2E"}) {
    expect_no_number(item);
  }
}

// Thousands commas only where a person writes them: a first group of one to
// three digits, then groups of exactly three up to the point or the end.
TEST(NumberReaderTest, ThousandsCommasInTheirUsualPlaces) {
  const NumberCase cases[] = {
      {"1,500.32", 1500.32}, {"12,345", 12345},     {"-1,000", -1000},
      {"999,999.99", 999999.99}, {"1,000,000", 1000000}, {"123,456,789.5", 123456789.5},
      {"0,001", 1},          {"- 1,000", -1000},   {"+1,234.", 1234},
      {"1,000.000", 1000},   {"1,500.", 1500},
  };
  for (const NumberCase& c : cases) expect_number(c);
  for (std::string_view item :
       {"1,5", "1,50", "1,0000", "1234,567", ",500", "1,,000", "1,000,00", "12,34,567",
        "1,500E2", "1,500 ", "1,500X", "1.500,00", "1,", "&H1,000", ",", "1,500.3,2",
        "1, 500"}) {
    expect_no_number(item);
  }
}

TEST(NumberReaderTest, AmpersandNumbersAreSixteenBitWholeNumbers) {
  const NumberCase cases[] = {
      {"&H1F", 31},       {"&h1f", 31},      {"&HFFFF", -1},    {"&H10000", 0},
      {"&H12345", 9029},  {"&H7FFF", 32767}, {"&H8000", -32768}, {"&17", 15},
      {"&O17", 15},       {"&o17", 15},      {"&B101", 5},      {"&b101", 5},
      {"&", 0},           {"&H", 0},         {"&O", 0},         {"&B", 0},
      {"&177777", -1},    {"&B1111111111111111", -1},
      {"&HFFFFFFFFFFFFFFFFFFFFFFFF0001", 1},
  };
  for (const NumberCase& c : cases) expect_number(c);
  for (std::string_view item : {"&H1G", "&H:", "&O8", "&B2", "&8", "&H 1", "&H1 ", "&-1",
                                "&X1", "& 1", "&h-1", "&1.5"}) {
    expect_no_number(item);
  }
}

}  // namespace
}  // namespace claimpad
