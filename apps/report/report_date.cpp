/*
 * Turns date text into calendar dates and back, and counts the days between two dates. Both
 * readers collect digits with read_digits and finish in real_date, so a day the calendar does not
 * have gives no date, just as malformed text does. Ages come from subtracting two day numbers,
 * which takes care of month lengths and leap years.
 */
#include "report/report_date.h"

#include <ctime>

namespace claimpad::report {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\0'; }
bool is_separator(char c) { return c == '/' || c == '-' || c == '.'; }

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table, so it must already be 1 to 12; real_date tests it before it calls
// here.
int days_in_month(int year, int month) {
  constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap_year(year) ? 29 : days[month - 1];
}

std::optional<CalendarDate> real_date(int year, int month, int day) {
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) {
    return std::nullopt;
  }
  return CalendarDate{year, month, day};
}

// Reads a run of `fewest` to `most` digits at `at`, moving past it.
std::optional<int> read_digits(std::string_view text, std::size_t& at, int fewest, int most) {
  int value = 0;
  int count = 0;
  // Stops after `most` digits even if more follow; the extra digit then fails the caller's test
  // for a separator or the end.
  while (at < text.size() && is_digit(text[at]) && count < most) {
    value = value * 10 + (text[at] - '0');
    ++at;
    ++count;
  }
  if (count < fewest) return std::nullopt;
  return value;
}

std::string_view without_outer_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<CalendarDate> read_typed_date(std::string_view text) {
  text = without_outer_blanks(text);
  std::size_t at = 0;
  const std::optional<int> month = read_digits(text, at, 1, 2);
  if (!month || at >= text.size() || !is_separator(text[at])) return std::nullopt;
  const char separator = text[at++];
  const std::optional<int> day = read_digits(text, at, 1, 2);
  // The second separator must match the first, so 3/5-26 is refused.
  if (!day || at >= text.size() || text[at] != separator) return std::nullopt;
  const std::size_t year_start = ++at;
  const std::optional<int> year = read_digits(text, at, 2, 4);
  const std::size_t year_digits = at - year_start;
  // The year has two or four digits, and nothing may follow it.
  if (!year || at != text.size() || year_digits == 3) return std::nullopt;
  int full_year = *year;
  // Two digits up to 69 fall in the 2000s, the others in the 1900s: 69 is 2069, 70 is 1970.
  if (year_digits == 2) full_year += *year < 70 ? 2000 : 1900;
  return real_date(full_year, *month, *day);
}

std::optional<CalendarDate> read_iso_date(std::string_view text) {
  // The length is tested first, so the fixed positions below exist.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  std::size_t at = 0;
  const std::optional<int> year = read_digits(text, at, 4, 4);
  at = 5;
  const std::optional<int> month = read_digits(text, at, 2, 2);
  at = 8;
  const std::optional<int> day = read_digits(text, at, 2, 2);
  if (!year || !month || !day) return std::nullopt;
  return real_date(*year, *month, *day);
}

// The days-from-civil count of the proleptic Gregorian calendar, in eras of
// 400 years so that it holds for every year.
int day_number(const CalendarDate& date) {
  // The year is counted from March, which puts the leap day at its very end; January and February
  // belong to the year before.
  const int year = date.month <= 2 ? date.year - 1 : date.year;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int year_of_era = year - era * 400;
  const int month_from_march = date.month > 2 ? date.month - 3 : date.month + 9;
  // The fraction gives the days before the month: 0 for March, 31 for April, 61 for May.
  const int day_of_year = (153 * month_from_march + 2) / 5 + date.day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // Day 0 is 1970-01-01. For 2026-03-05 the era is 5 and the day of the era 9500, so 730485 + 9500
  // - 719468 = 20517.
  return era * 146097 + day_of_era - 719468;
}

int age_in_days(const CalendarDate& date, const CalendarDate& today) {
  const int age = day_number(today) - day_number(date);
  // A date after today counts as age 0, never negative.
  return age > 0 ? age : 0;
}

namespace {

// The digits of a number below 10^width, with leading zeros.
void append_digits(std::string& text, int value, int width) {
  int power = 1;
  for (int i = 1; i < width; ++i) power *= 10;
  for (; power > 0; power /= 10) text += static_cast<char>('0' + value / power % 10);
}

}  // namespace

std::string iso_text(const CalendarDate& date) {
  std::string text;
  append_digits(text, date.year, 4);
  text += '-';
  append_digits(text, date.month, 2);
  text += '-';
  append_digits(text, date.day, 2);
  return text;
}

std::string us_text(const CalendarDate& date) {
  std::string text;
  append_digits(text, date.month, 2);
  text += '/';
  append_digits(text, date.day, 2);
  text += '/';
  append_digits(text, date.year, 4);
  return text;
}

CalendarDate local_today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The C library counts years from 1900 and months from 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace claimpad::report
