// The dates of the reports: typed dates read as days (or no date), the age
// of an open file, today as CLAIMPAD_TODAY names it, and the texts.

#include "core/calendar_date.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>

namespace claimpad {
namespace {

// Checks the date functions against fixed tables of inputs and expected results. Typed dates get a
// second check: a slower reader, built from a regular expression and std::chrono, must agree with
// read_typed_date on a large grid of generated texts. A refused date becomes the string "no date"
// here, so accepted and refused inputs can share one table. The later tests pin day numbers and
// ages, then the strict ISO reading and the padded texts.
std::string read_as_iso(const std::string& typed) {
  const std::optional<CalendarDate> date = read_typed_date(typed);
  return date ? iso_text(*date) : "no date";
}

TEST(TypedDate, ReadsMonthDayYearWithOneOfThreeSeparators) {
  struct Case {
    // A std::string rather than a char pointer, so that an entry can carry NUL bytes with an
    // explicit length.
    std::string typed;
    const char* read;
  };
  // "2/29/00" is a date because 00 becomes 2000, a leap year; 1900 is not one, so "2/29/1900" is
  // refused.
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

// The reading written for clarity rather than speed: the shape by a
// pattern, the calendar by the standard library's own dates.
std::optional<CalendarDate> plainly_read(std::string text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\0')) text.erase(0, 1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  // The \2 demands the first separator again, so "3/5-93" fails. Being static, the pattern is
  // compiled once for the thousands of calls.
  static const std::regex shape(R"(([0-9]{1,2})([/.-])([0-9]{1,2})\2([0-9]{2}|[0-9]{4}))");
  std::smatch parts;
  if (!std::regex_match(text, parts, shape)) return std::nullopt;
  int year = std::stoi(parts[4]);
  // The digit count decides, not the value: "69" gives 2069 and "70" gives 1970, while "0001"
  // stays year 1.
  if (parts[4].length() == 2) year += year < 70 ? 2000 : 1900;
  const std::chrono::year_month_day date{
      std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(std::stoi(parts[1]))},
      std::chrono::day{static_cast<unsigned>(std::stoi(parts[3]))}};
  // std::chrono counts year 0 as valid, so "0000" needs its own test; ok() refuses days such as
  // February 30.
  if (year < 1 || !date.ok()) return std::nullopt;
  return CalendarDate{year, std::stoi(parts[1]), std::stoi(parts[3])};
}

// Every mix of month, separators, day, year and blanks around them, read
// as the plain reading reads it: the edges of each part (0, 1, 12, 13, 28
// to 32, 2- and 4-digit years, leap years) and every wrong shape.
TEST(TypedDate, ReadsEveryShapeAsThePlainReadingDoes) {
  // With the bytes either side of the digits, and bytes of code page 437
  // whose low seven bits are digits ("\xb1" is '1' with the high bit set).
  const char* months[] = {"",   "0",  "1",   "2", "9",        "01",  "02",
                          "12", "13", "00", "003", "x", "\xb0\xb1", "0\xb9"};
  const char* separators[][2] = {{"/", "/"}, {"-", "-"}, {".", "."},
                                 {"/", "-"}, {" ", " "}, {"/", ""}};
  const char* days[] = {"", "0", "1", "28", "29", "30", "31", "32", "01", "001", "9x", "1\xb2", "2:", "1/"};
  const char* years[] = {"",     "9",    "00",   "69",   "70",   "99",    "000", "1900", "2000",
                         "2023", "2024", "0000", "0001", "9999", "19930", "24 ", "993", "\xb9\xb9", "9:"};
  const std::string blanks[][2] = {{"", ""}, {" ", "  "}, {"", std::string("\0\0", 2)}, {"+", ""}};
  int cases = 0;
  int failures = 0;
  for (const char* month : months) {
    for (const auto& separator : separators) {
      for (const char* day : days) {
        for (const char* year : years) {
          for (const auto& around : blanks) {
            const std::string typed =
                around[0] + month + separator[0] + day + separator[1] + year + around[1];
            ++cases;
            if (read_typed_date(typed) == plainly_read(typed)) continue;
            if (++failures <= 5) ADD_FAILURE() << "\"" << typed << "\"";
          }
        }
      }
    }
  }
  EXPECT_EQ(failures, 0) << "of " << cases;
}

TEST(TypedDate, AgeCountsDaysToTodayAndIsZeroForALaterDate) {
  const CalendarDate today{2026, 3, 5};
  struct Case {
    CalendarDate date;
    int age;
  };
  // From February 3 to March 5, 2026 is 25 + 5 = 30 days.
  const Case cases[] = {
      {{2026, 3, 5}, 0},    {{2026, 3, 4}, 1},   {{2026, 2, 3}, 30},  {{2026, 2, 2}, 31},
      {{2026, 1, 2}, 62},   {{2025, 3, 5}, 365}, {{2024, 3, 5}, 730}, {{2025, 10, 1}, 155},
      {{2026, 3, 6}, 0},    {{2030, 3, 3}, 0},   {{1970, 1, 1}, 20517},
  };
  for (const Case& c : cases) EXPECT_EQ(age_in_days(c.date, today), c.age) << iso_text(c.date);
  EXPECT_EQ(day_number({1970, 1, 1}), 0);
  EXPECT_EQ(day_number({1969, 12, 31}), -1);
  // 30 * 365 + 7 leap days + 31 + 29 = 11017, so February 29, 2000 must be counted.
  EXPECT_EQ(day_number({2000, 3, 1}), 11017);
  EXPECT_EQ(day_number({1, 1, 1}), -719162);
}

TEST(IsoDate, TakesOnlyARealDateAsYyyyMmDd) {
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(read_iso_date("2026-03-05"), (CalendarDate{2026, 3, 5}));
  EXPECT_EQ(read_iso_date("2024-02-29"), (CalendarDate{2024, 2, 29}));
  // The trailing blank is refused here, though a typed date may have one.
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
}  // namespace claimpad
