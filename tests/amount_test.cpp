// Amounts exact to the cent: the one rounding rule, typed amounts and their
// range, amounts loaded from stores written in single precision, and a sweep
// that types and shows cent values across the whole range.

#include "core/amount.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <limits>
#include <optional>
#include <string>

#include "core/failure.h"
#include "core/number_format.h"
#include "core/number_reader.h"

namespace claimpad {
namespace {

// The text of a whole number of cents, as the amount mask shows it.
std::string cents_text(std::int64_t cents) {
  char text[32];
  const std::int64_t magnitude = cents < 0 ? -cents : cents;
  std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "",
                static_cast<long long>(magnitude / 100), static_cast<long long>(magnitude % 100));
  return text;
}

// The same as the amount mask shows it: thousands commas, right-aligned in
// ten cells (every amount in range has at most six integer digits). From
// -100,000.00 down the sign has no room, and the overflow mark takes the
// place of the first digit.
std::string masked(std::int64_t cents) {
  const std::int64_t magnitude = cents < 0 ? -cents : cents;
  std::string integers = std::to_string(magnitude / 100);
  for (int at = static_cast<int>(integers.size()) - 3; at > 0; at -= 3) {
    integers.insert(static_cast<std::size_t>(at), ",");
  }
  char decimals[4];
  std::snprintf(decimals, sizeof decimals, ".%02lld", static_cast<long long>(magnitude % 100));
  std::string text = (cents < 0 ? "-" : "") + integers + decimals;
  if (text.size() > 10) return "%" + text.substr(2);
  return std::string(10 - text.size(), ' ') + text;
}

// The double nearest cents / 100, by way of its decimal text.
double nearest(std::int64_t cents) { return std::stod(cents_text(cents)); }

TEST(RoundToCent, RoundsTheFreeFormatDigitsAsTheMasksDo) {
  struct Case {
    double value;
    double held;
  };
  const Case cases[] = {
      {0.005, 0.01},    {0.004, 0.0},      {0.015, 0.02},     {0.025, 0.03},
      {-0.005, -0.01},  {-0.004, 0.0},     {-0.015, -0.02},   {2.675, 2.68},
      {1.235, 1.24},    {123.456, 123.46}, {19.994999, 19.99}, {999999.995, 1000000},
      {0.1 + 0.2, 0.3}, {-1234.5, -1234.5}, {5, 5},           {0, 0},
      // Single-precision values as an older store holds them.
      {78067.34375, 78067.34}, {150000.125, 150000.13}, {140000.015625, 140000.02},
      {999999.9375, 999999.94}, {0.004999999888241291, 0.0}, {1e-20, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(round_to_cent(c.value), c.held) << std::setprecision(17) << c.value;
  }
  EXPECT_FALSE(std::signbit(round_to_cent(-0.004))) << "a zero is never negative";
  EXPECT_FALSE(std::signbit(round_to_cent(-0.0)));
}

// The rounding by way of the value's text, which round_to_cent skips for a
// value that already is on a cent: both must give the same double. Built
// here from the number texts, apart from the library's own text rounding.
double rounded_through_text(double value) {
  const std::string text = rounded_decimal_text(value, 2);
  double rounded = 0;
  std::from_chars(text.data(), text.data() + text.size(), rounded);
  return rounded == 0 ? 0.0 : rounded;
}

// Cent values across the range and up to the shortcut's limit, the doubles
// next to them (not on a cent), halves, the limit itself, and the values a
// running balance meets before it is rounded. The library's text rounding,
// where round_to_cent goes for the others, must agree as well.
TEST(RoundToCent, TheShortcutForValuesOnACentAgreesWithTheTextRounding) {
  int failures = 0;
  const auto agree = [&failures](double value) {
    const double quick = round_to_cent(value);
    const double library_text = round_to_cent_through_text(value);
    const double slow = rounded_through_text(value);
    const auto same = [](double a, double b) {
      return a == b && std::signbit(a) == std::signbit(b);
    };
    if (same(quick, slow) && same(library_text, slow)) return;
    if (++failures <= 5) {
      ADD_FAILURE() << std::setprecision(17) << value << ": " << quick << " and " << library_text
                    << " against " << slow;
    }
  };
  for (std::int64_t cents = -99999999; cents <= 99999999; cents += 9973) {
    const double held = nearest(cents);
    agree(held);
    agree(std::nextafter(held, 1e300));
    agree(std::nextafter(held, -1e300));
    agree(held + 0.005);
  }
  for (std::int64_t cents = 1; cents < 100000000000000000; cents = cents * 3 + 7) {
    agree(static_cast<double>(cents) / 100);
    agree(-static_cast<double>(cents) / 100);
  }
  for (double around : {1e9, 1e7, 131072.0, 0.01}) {
    double value = around;
    for (int step = 0; step < 200; ++step) value = std::nextafter(value, 0.0);
    for (int step = 0; step < 400; ++step, value = std::nextafter(value, 1e300)) agree(value);
  }
  // A balance before its rounding: one held amount less the sum of two
  // others, which is often a few last places off its cent (0.3 - 0.1 - 0.2).
  std::uint64_t seed = 12345;
  const auto next_cents = [&seed] {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::int64_t>(seed >> 33) % 199999999 - 99999999;
  };
  for (int i = 0; i < 200000; ++i) {
    const double balance = nearest(next_cents());
    const double insurance = nearest(next_cents() / (1 + i % 1000));
    const double own = nearest(next_cents() / (1 + i % 7919));
    agree(balance - (insurance + own));
  }
  agree(nearest(30) - (nearest(10) + nearest(20)));
  // Exact halves of a cent (the whole-number rounding meets a tie there),
  // zeros, the smallest values and powers of two.
  for (double value : {0.125, -0.125, 0.375, 0.625, -2.5e-3, 1234567.125, -0.0, 0.0, 5e-324,
                       -5e-324, 1e-300, 0x1p-30, 0x1p29, -0x1p29, 999999999.99, 1e9, -1e9}) {
    agree(value);
  }
  EXPECT_EQ(failures, 0);
}

// The rounding in whole numbers, which round_to_cent takes for every value
// it decides: it gives the text rounding's double wherever it decides, and
// it decides for every value within a tenth of a cent of a cent below 2^30,
// so no running balance and no stored amount goes the slow way.
TEST(RoundToCent, TheWholeNumberRoundingDecidesNearEveryCentAndAgreesWithTheText) {
  int failures = 0;
  long long decided = 0;
  const auto same = [](double a, double b) { return a == b && std::signbit(a) == std::signbit(b); };
  // `must_decide`: the value lies so near a cent that only the whole
  // numbers may round it.
  const auto check = [&](double value, bool must_decide) {
    const std::optional<double> exact = round_to_cent_exactly(value);
    const double text = rounded_through_text(value);
    const bool fine = exact ? same(*exact, text) : !must_decide;
    if (exact) ++decided;
    if (fine && same(round_to_cent(value), text)) return;
    if (++failures <= 5) {
      ADD_FAILURE() << std::setprecision(17) << value << ": "
                    << (exact ? std::to_string(*exact) : "undecided") << " against " << text;
    }
  };
  for (std::int64_t cents = -99999999; cents <= 99999999; cents += 7919) {
    const double held = nearest(cents);
    check(held, true);
    double up = held, down = held;
    for (int step = 0; step < 40; ++step) {
      up = std::nextafter(up, 1e300);
      down = std::nextafter(down, -1e300);
      check(up, true);
      check(down, true);
    }
    check(held + 0.001, true);
    check(held - 0.001, true);
    check(held + 0.0024, false);  // a quarter cent off: either way
    check(held + 0.005, false);   // a half cent: the text decides
    check(held - 0.005, false);
  }
  // Far beyond the range of amounts, up to and past the limit of 2^30.
  for (std::int64_t cents = 1; cents < 1000000000000000; cents = cents * 5 + 3) {
    const bool below_limit = static_cast<double>(cents) / 100 < 0x1p30;
    check(static_cast<double>(cents) / 100, below_limit);
    check(-static_cast<double>(cents) / 100, below_limit);
  }
  // Any double whose size lies around the range, from its bits.
  std::uint64_t seed = 987654321;
  for (int i = 0; i < 300000; ++i) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    const int exponent = 1023 - 14 + static_cast<int>((seed >> 58) % 48);  // 2^-14 to 2^33
    const std::uint64_t bits = (seed >> 12) | (static_cast<std::uint64_t>(exponent) << 52) |
                               (seed & 1) << 63;
    check(std::bit_cast<double>(bits), false);
  }
  // The edges: a quarter cent either side of a half, the least size that
  // is still worked out, the limit, zeros, tiny values and what is no number.
  for (double value : {0.0025, 0.0075, -0.0025, 0.00249999, 0.00750001, 0x1p-9, -0x1p-9,
                       std::nextafter(0x1p-9, 0.0), 0x1p30, std::nextafter(0x1p30, 0.0),
                       -std::nextafter(0x1p30, 0.0), 0.0, -0.0, 5e-324, -5e-324, 1e-300}) {
    check(value, false);
  }
  EXPECT_FALSE(round_to_cent_exactly(std::nan("")).has_value());
  EXPECT_FALSE(round_to_cent_exactly(std::numeric_limits<double>::infinity()).has_value());
  EXPECT_FALSE(round_to_cent_exactly(0x1p30).has_value()) << "the limit goes the text's way";
  EXPECT_FALSE(round_to_cent_exactly(12.345).has_value()) << "a half cent goes the text's way";
  EXPECT_GT(decided, 2000000) << "the whole numbers decide nearly everything";
  EXPECT_EQ(failures, 0);
}

// The cents of an amount held at its cent and in range, worked out without
// rounding it: true exactly when the text rounding leaves the value as it is
// (a zero of either sign aside) and it lies in range, and then the cents are
// the value's own; and the same of a run of amounts told at once. Every cent across the range with the doubles next to it,
// halves, powers of two, the edges of the range and of the sizes it works
// on, and any double around the range from its bits.
TEST(HeldAmountCents, TellsExactlyTheAmountsThatAreOnTheirCentAndInRange) {
  int failures = 0;
  long long held = 0;
  const auto check = [&](double value) {
    std::int64_t cents = -12345;
    const bool quick = held_amount_cents(value, cents);
    const double text = std::isfinite(value) ? rounded_through_text(value) : value;
    const bool expected = std::isfinite(value) && (text == value) && amount_in_range(value);
    bool fine = quick == expected && (!quick ? cents == 0 : cents == std::llround(value * 100));
    // The same value in a run, at every place of a run of two and of three
    // (whose last one is told on its own), beside amounts that are held:
    // the run is held exactly when the value is, with the same cents.
    for (std::size_t at = 0; at < 3; ++at) {
      double three[] = {-12.34, 56.78, 0.01};
      std::int64_t three_cents[3] = {7, 7, 7};
      three[at] = value;
      const bool run = held_amounts_cents(three, three_cents);
      const std::int64_t others[] = {-1234, 5678, 1};
      fine = fine && run == quick;
      // The cents are set when the whole run is held.
      for (std::size_t i = 0; i < 3 && run; ++i) {
        fine = fine && three_cents[i] == (i == at ? cents : others[i]);
      }
      if (at == 2) continue;
      double two[] = {999999.99, -999999.99};
      std::int64_t two_cents[2] = {7, 7};
      two[at] = value;
      const bool pair = held_amounts_cents(two, two_cents);
      fine = fine && pair == quick &&
             (!pair || (two_cents[at] == cents &&
                        two_cents[1 - at] == (at == 0 ? -99999999 : 99999999)));
    }
    held += quick;
    if (fine || ++failures > 5) return;
    ADD_FAILURE() << std::setprecision(17) << value << ": " << quick << " with " << cents
                  << " cents, the text rounds it to " << text;
  };
  for (std::int64_t cents = -99999999; cents <= 99999999; cents += 4999) {
    const double on = nearest(cents);
    check(on);
    check(std::nextafter(on, 1e300));
    check(std::nextafter(on, -1e300));
    check(on + 0.005);
  }
  for (std::int64_t cents = -3000; cents <= 3000; ++cents) check(nearest(cents));
  for (std::int64_t cents : {99999999LL, 99999998LL, 100000000LL, 104857600LL}) {
    check(nearest(cents));
    check(-nearest(cents));
  }
  for (int power = -12; power <= 22; ++power) {
    const double two = std::ldexp(1.0, power);
    for (double value : {two, -two, std::nextafter(two, 0.0), std::nextafter(two, 1e300)}) {
      check(value);
    }
  }
  for (double value : {0.0, -0.0, 0.125, -0.125, 0.005, 1.005, 2.675, 78067.34375, 999999.994,
                       999999.995, 1e6, 1e15, -1e15, 1e39, 5e-324, -5e-324, 0x1p-8, 0x1p-7,
                       std::numeric_limits<double>::infinity(), std::nan("")}) {
    check(value);
  }
  std::uint64_t seed = 424242;
  for (int i = 0; i < 300000; ++i) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    const int exponent = 1023 - 10 + static_cast<int>((seed >> 58) % 34);  // 2^-10 to 2^23
    const std::uint64_t bits = (seed >> 12) | (static_cast<std::uint64_t>(exponent) << 52) |
                               (seed & 1) << 63;
    check(std::bit_cast<double>(bits));
    // The double nearest a random cent, and one a few last places off it.
    const double on = nearest(static_cast<std::int64_t>(seed >> 20) % 120000000 - 60000000);
    check(on);
    check(std::nextafter(std::nextafter(on, 1e300), 1e300));
  }
  EXPECT_GT(held, 300000) << "the values on a cent are told as such";
  EXPECT_EQ(failures, 0);
  std::int64_t cents = 0;
  EXPECT_TRUE(held_amount_cents(-0.0, cents));
  EXPECT_EQ(cents, 0);
  EXPECT_TRUE(held_amount_cents(-1234.56, cents));
  EXPECT_EQ(cents, -123456);
  EXPECT_FALSE(held_amount_cents(1234.565, cents)) << "off its cent";
}

// What the mask shows of a value and of the value held for it agree: the
// amount held is always the amount shown. A value that shows as -0.00 is
// held as zero, which shows as 0.00.
TEST(RoundToCent, TheValueHeldIsTheValueTheMaskShows) {
  const double values[] = {0.005,  0.025,  2.675,     -0.005,      123.456, 78067.34375,
                           1e-20, -1e-20, 999999.995, 150000.125, 1234.56005859375, -0.004};
  for (double value : values) {
    const double held = round_to_cent(value);
    std::string shown = format_using(amount_mask, value);
    if (shown == "     -0.00") shown = "      0.00";
    EXPECT_EQ(format_using(amount_mask, held), shown) << std::setprecision(17) << value;
    EXPECT_EQ(round_to_cent(held), held) << "rounding twice changes nothing";
  }
}

TEST(TypedAmount, IsTheTypedValueRoundedAndTheRangeIsCheckedOnThat) {
  struct Case {
    const char* typed;
    double held;
    bool in_range;
  };
  const Case cases[] = {
      {"0.005", 0.01, true},         {"0.004", 0, true},
      {"-0.005", -0.01, true},       {"-0.015", -0.02, true},
      {"12.345", 12.35, true},       {"12.3449", 12.34, true},
      {"999999.99", 999999.99, true},  {"999999.994", 999999.99, true},
      {"999999.995", 1000000, false},  {"-999999.99", -999999.99, true},
      {"-999999.995", -1000000, false}, {"140000.01", 140000.01, true},
      {"131071.99", 131071.99, true},  {"1E6", 1000000, false},
      {"1E38", 1e38, false},
  };
  for (const Case& c : cases) {
    double value = 0;
    ASSERT_TRUE(read_number(c.typed, value)) << c.typed;
    const std::optional<double> held = typed_amount(value);
    ASSERT_TRUE(held.has_value()) << c.typed;
    EXPECT_EQ(*held, c.held) << c.typed;
    EXPECT_EQ(amount_in_range(*held), c.in_range) << c.typed;
  }
  EXPECT_FALSE(typed_amount(1e39).has_value()) << "beyond what a stored amount keeps";
  EXPECT_FALSE(typed_amount(std::nan("")).has_value());
}

TEST(LoadedAmount, RoundsTheStoredDoubleAndRefusesDamagedOnes) {
  EXPECT_EQ(loaded_amount(78067.34375), 78067.34);
  EXPECT_EQ(loaded_amount(static_cast<double>(1234.56f)), 1234.56);
  EXPECT_EQ(loaded_amount(static_cast<double>(0.01f)), 0.01);
  EXPECT_EQ(loaded_amount(1e38), 1e38);
  const double damaged[] = {1e39, -1e300, std::numeric_limits<double>::infinity(),
                            std::nan("")};
  for (double stored : damaged) {
    EXPECT_THROW(loaded_amount(stored), FloatingPointFailure) << stored;
  }
}

// Every cent value typed as its text is held as the double nearest it and
// shown as that same text. The whole range from -999,999.99 to 999,999.99,
// in strides that reach every last digit and every power of two on the way,
// plus every cent near the places where single precision used to lose one.
TEST(TypedAmount, EveryCentValueIsHeldAndShownAsTyped) {
  const auto check = [](std::int64_t cents) {
    const std::string typed = cents_text(cents);
    double value = 0;
    if (!read_number(typed, value)) return ::testing::AssertionFailure() << typed;
    const std::optional<double> held = typed_amount(value);
    if (!held || *held != nearest(cents)) return ::testing::AssertionFailure() << typed;
    const std::string shown = format_using(amount_mask, *held);
    if (shown != masked(cents)) {
      return ::testing::AssertionFailure() << typed << " shown as " << shown;
    }
    return ::testing::AssertionSuccess();
  };
  constexpr std::int64_t largest = 99999999;
  int failures = 0;
  for (std::int64_t cents = -largest; cents <= largest && failures < 5; cents += 97) {
    const auto result = check(cents);
    if (!result) ++failures;
    EXPECT_TRUE(result);
  }
  const std::int64_t windows[] = {0, 1310719900, 1400000100, 9999999900, 6553600};
  for (std::int64_t around : windows) {
    for (std::int64_t cents = around / 100 - 2000; cents <= around / 100 + 2000; ++cents) {
      if (cents < -largest || cents > largest) continue;
      EXPECT_TRUE(check(cents));
      EXPECT_TRUE(check(-cents));
    }
  }
}

}  // namespace
}  // namespace claimpad
