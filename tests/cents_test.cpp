// Whole cents: the cents of an amount held at a cent, and the texts built
// from them, with and without thousands commas, up to totals far beyond one
// billing file's range.

#include "core/cents.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/amount.h"

namespace claimpad {
namespace {

TEST(Cents, TextsHaveTwoDecimalsALeadingMinusAndCommasWhenAsked) {
  struct Case {
    Cents cents;
    const char* with_commas;
    const char* without;
  };
  const Case cases[] = {
      {0, "0.00", "0.00"},
      {1, "0.01", "0.01"},
      {-1, "-0.01", "-0.01"},
      {-50, "-0.50", "-0.50"},
      {99999, "999.99", "999.99"},
      {100000, "1,000.00", "1000.00"},
      {-123450, "-1,234.50", "-1234.50"},
      {99999999, "999,999.99", "999999.99"},
      {100000000, "1,000,000.00", "1000000.00"},
      // A full store of the largest charges, and beyond.
      {3276699967233, "32,766,999,672.33", "32766999672.33"},
      {std::numeric_limits<Cents>::min(), "-92,233,720,368,547,758.08", "-92233720368547758.08"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cents_text(c.cents, true), c.with_commas) << c.cents;
    EXPECT_EQ(cents_text(c.cents, false), c.without) << c.cents;
  }
}

// Every amount held at a cent gives back its cents, negative ones and those
// whose double lies just below the cent included.
TEST(Cents, WholeCentsOfHeldAmountsAreExact) {
  for (Cents cents = -99999999; cents <= 99999999; cents += 7919) {
    const double held = round_to_cent(static_cast<double>(cents) / 100);
    ASSERT_EQ(whole_cents(held), cents) << held;
  }
  EXPECT_EQ(whole_cents(0.29), 29) << "0.29 is held a little below 29 cents";
  EXPECT_EQ(whole_cents(-0.29), -29);
  EXPECT_EQ(whole_cents(1.15), 115);
  EXPECT_EQ(whole_cents(-0.0), 0);
}

}  // namespace
}  // namespace claimpad
