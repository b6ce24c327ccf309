// The dates of the reports: typed dates read as days (or no date), the age
// of an open file, today as CLAIMPAD_TODAY names it, and the texts.

#include "report/report_date.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace claimpad::report {
namespace {

// Folds the optional into one string, so a date that is read and one that is refused fit the same
// table column; "no date" can never equal an ISO text.
std::string read_as_iso(const std::string& typed) {
  const std::optional<CalendarDate> date = read_typed_date(typed);
  return date ? iso_text(*date) : "no date";
}

TEST(TypedDate, ReadsMonthDayYearWithOneOfThreeSeparators) {
  struct Case {
    std::string typed;
    const char* read;
  };
  // A two-digit year from 70 up is in the 1900s and one up to 69 in the 2000s: 70 reads as 1970,
  // 69 as 2069. So 2/29/00 is a real day, 2000 being a leap year, while 2/29/1900 is not. The text
  // with NULs is given its length 8, since a plain literal would end at the first NUL.
  const Case cases[] = {
      {"03/05/93", "1993-03-05"},  {"3/5/93", "1993-03-05"},    {"3-5-93", "1993-03-05"},
      {"3.5.93", "1993-03-05"},    {"12/31/1999", "1999-12-31"}, {"1/1/00", "2000-01-01"},
      {"1/1/69", "2069-01-01"},    {"1/1/70", "1970-01-01"},    {"12/31/99", "1999-12-31"},
      {"2/29/2024", "2024-02-29"}, {"2/29/00", "2000-02-29"},   {" 3/5/93  ", "1993-03-05"},
      {std::string("3/5/93\0\0", 8), "1993-03-05"},     {"01/02/0001", "0001-01-02"},
      // No dates: not real days, wrong shapes, mixed or missing separators.
      {"2/29/2023", "no date"},    {"2/29/1900", "no date"},    {"13/01/25", "no date"},
      {"0/10/25", "no date"},      {"4/31/25", "no date"},      {"1/0/25", "no date"},
      {"3/5/993", "no date"},      {"3/5/9", "no date"},        {"3/5/19930", "no date"},
      {"003/5/93", "no date"},     {"3/5-93", "no date"},       {"3 5 93", "no date"},
      {"3/5/93x", "no date"},      {"3//93", "no date"},        {"", "no date"},
      {"        ", "no date"},     {"1/1/0000", "no date"},     {"+3/5/93", "no date"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_as_iso(c.typed), c.read) << "\"" << c.typed << "\"";
}

TEST(TypedDate, AgeCountsDaysToTodayAndIsZeroForALaterDate) {
  const CalendarDate today{2026, 3, 5};
  struct Case {
    CalendarDate date;
    int age;
  };
  // From 3 February to 5 March 2026 is 25 days to the end of February and 5 more, 30 in all; one
  // day earlier gives 31.
  const Case cases[] = {
      {{2026, 3, 5}, 0},    {{2026, 3, 4}, 1},   {{2026, 2, 3}, 30},  {{2026, 2, 2}, 31},
      {{2026, 1, 2}, 62},   {{2025, 3, 5}, 365}, {{2024, 3, 5}, 730}, {{2025, 10, 1}, 155},
      {{2026, 3, 6}, 0},    {{2030, 3, 3}, 0},   {{1970, 1, 1}, 20517},
  };
  for (const Case& c : cases) EXPECT_EQ(age_in_days(c.date, today), c.age) << iso_text(c.date);
  // Day 0 is 1 January 1970 and earlier days are negative. For 1 March 2000 it is 10957 days to
  // the start of that year, then 31 and 29: 11017.
  EXPECT_EQ(day_number({1970, 1, 1}), 0);
  EXPECT_EQ(day_number({1969, 12, 31}), -1);
  EXPECT_EQ(day_number({2000, 3, 1}), 11017);
  EXPECT_EQ(day_number({1, 1, 1}), -719162);
}

TEST(IsoDate, TakesOnlyARealDateAsYyyyMmDd) {
  EXPECT_EQ(read_iso_date("2026-03-05"), (CalendarDate{2026, 3, 5}));
  EXPECT_EQ(read_iso_date("2024-02-29"), (CalendarDate{2024, 2, 29}));
  // Stricter than the typed dates: one-digit parts, other separators and even a trailing blank are
  // refused.
  for (const char* refused : {"2026-3-5", "2026-02-30", "26-03-05", "2026/03/05", "2026-03-05 ",
                              "", "2026-13-01", "20260305", "2026-03-0x", "0000-01-01"}) {
    EXPECT_FALSE(read_iso_date(refused).has_value()) << refused;
  }
}

TEST(DateTexts, AreZeroPadded) {
  EXPECT_EQ(iso_text({2026, 3, 5}), "2026-03-05");
  EXPECT_EQ(us_text({2026, 3, 5}), "03/05/2026");
  EXPECT_EQ(iso_text({1, 12, 31}), "0001-12-31");
}

}  // namespace
}  // namespace claimpad::report
