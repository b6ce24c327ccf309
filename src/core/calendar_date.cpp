#include "core/calendar_date.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "core/blank_text.h"

namespace claimpad {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_separator(char c) { return c == '/' || c == '-' || c == '.'; }

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool is_real_date(int year, int month, int day) {
  static constexpr int days_in_month[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  return day <= days_in_month[month - 1] || (month == 2 && day == 29 && leap_year(year));
}

std::optional<CalendarDate> real_date(int year, int month, int day) {
  if (!is_real_date(year, month, day)) return std::nullopt;
  return CalendarDate{year, month, day};
}

// Reads a run of at most `most` digits at `at` into `value`, moving past
// it; returns how many there were. A report reads a date of every payment
// line of a store, so nothing here goes through memory.
int read_digits(std::string_view text, std::size_t& at, int most, int& value) {
  value = 0;
  int count = 0;
  while (at < text.size() && is_digit(text[at]) && count < most) {
    value = value * 10 + (text[at] - '0');
    ++at;
    ++count;
  }
  return count;
}

std::string_view without_outer_blanks(std::string_view text) {
  while (!text.empty() && is_blank_byte(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank_byte(text.back())) text.remove_suffix(1);
  return text;
}

// The form a stored date nearly always has, read with its tests made all
// together: two digits each of month, day and year from the first byte,
// one separator used twice, and only blanks after. False for any other form, which the
// whole reading below then takes (it reads this form the same way).
bool read_usual_date(std::string_view text, CalendarDate& date) {
  constexpr std::size_t usual_length = 8;  // MM/DD/YY
  if (text.size() < usual_length) return false;
  // The eight bytes as one word, byte i at bits 8i, and all six digits
  // tested at once: a byte is a digit when its low seven bits lie from
  // '0' to '9' and its high bit is clear. No sum here carries from one
  // byte into the next.
  constexpr std::uint64_t each = 0x0101010101010101u;
  constexpr std::uint64_t digit_bytes = 0xFFFF00FFFF00FFFFu;  // bytes 0, 1, 3, 4, 6 and 7
  std::uint64_t word;
  std::memcpy(&word, text.data(), sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  const std::uint64_t low = word & (0x7F * each);
  const std::uint64_t above_nine = low + (0x7F - '9') * each;  // high bit: above '9'
  const std::uint64_t from_zero = low + (0x80 - '0') * each;   // high bit: '0' or above
  const std::uint64_t not_digits = (word | above_nine | ~from_zero) & (0x80 * each) & digit_bytes;
  // Each digit's value in its byte, then each pair's (tens * 10 + units)
  // in its first byte: at most 99, so nothing carries.
  const std::uint64_t values = (word & digit_bytes) - ('0' * each & digit_bytes);
  const std::uint64_t pairs = values * 10 + (values >> 8);
  const auto month = static_cast<unsigned>(pairs & 0xFF);
  const auto day = static_cast<unsigned>(pairs >> 24 & 0xFF);
  const auto short_year = static_cast<unsigned>(pairs >> 48 & 0xFF);
  // & and | rather than && and ||: a store's dates follow no pattern a
  // branch could learn, so the tests are made all together.
  const bool usual = (not_digits == 0) & is_separator(text[2]) & (text[5] == text[2]);
  if (!usual || !is_blank_text(text.substr(usual_length))) return false;
  static constexpr int days_in_month[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const auto year = short_year + 1900 + 100 * (short_year < 70);
  // Every year here lies between 1970 and 2069, where a year divisible by
  // 4 is a leap year.
  const bool real = (month - 1 < 12) & (day - 1 < 31) &
                    (static_cast<int>(day) <= days_in_month[month > 12 ? 0 : month]) &
                    ((month != 2) | (day != 29) | (year % 4 == 0));
  if (!real) return false;
  date = {static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
  return true;
}

}  // namespace

bool read_typed_date(std::string_view text, CalendarDate& date) {
  if (read_usual_date(text, date)) return true;
  text = without_outer_blanks(text);
  std::size_t at = 0;
  int month = 0, day = 0, year = 0;
  if (read_digits(text, at, 2, month) < 1 || at >= text.size() || !is_separator(text[at])) {
    return false;
  }
  const char separator = text[at++];
  if (read_digits(text, at, 2, day) < 1 || at >= text.size() || text[at] != separator) {
    return false;
  }
  ++at;
  const int year_digits = read_digits(text, at, 4, year);
  if ((year_digits != 2 && year_digits != 4) || at != text.size()) return false;
  if (year_digits == 2) year += year < 70 ? 2000 : 1900;
  if (!is_real_date(year, month, day)) return false;
  date = {year, month, day};
  return true;
}

std::optional<CalendarDate> read_iso_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  std::size_t at = 0;
  int year = 0, month = 0, day = 0;
  if (read_digits(text, at, 4, year) != 4) return std::nullopt;
  at = 5;
  if (read_digits(text, at, 2, month) != 2) return std::nullopt;
  at = 8;
  if (read_digits(text, at, 2, day) != 2) return std::nullopt;
  return real_date(year, month, day);
}

// The days-from-civil count of the proleptic Gregorian calendar, in eras of
// 400 years so that it holds for every year.
int day_number(const CalendarDate& date) {
  const int year = date.month <= 2 ? date.year - 1 : date.year;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int year_of_era = year - era * 400;
  const int month_from_march = date.month > 2 ? date.month - 3 : date.month + 9;
  const int day_of_year = (153 * month_from_march + 2) / 5 + date.day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

int age_in_days(const CalendarDate& date, const CalendarDate& today) {
  const int age = day_number(today) - day_number(date);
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

void append_iso_text(std::string& out, const CalendarDate& date) {
  append_digits(out, date.year, 4);
  out += '-';
  append_digits(out, date.month, 2);
  out += '-';
  append_digits(out, date.day, 2);
}

std::string iso_text(const CalendarDate& date) {
  std::string text;
  append_iso_text(text, date);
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
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace claimpad
