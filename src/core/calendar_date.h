// Calendar dates for the reports: the dates typed into billing files read
// as days, the age of an open file, and "today".
//
// A typed date is M/D/YY or M/D/YYYY: one or two digits for the month and
// the day, and "/", "-" or "." between the parts (the same one both times).
// Blanks around it do not count. Two-digit years 00-69 are 2000-2069 and
// 70-99 are 1970-1999. It must be a real date of the Gregorian calendar;
// anything else is no date.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace claimpad {

struct CalendarDate {
  int year = 1970;
  int month = 1;
  int day = 1;
  auto operator<=>(const CalendarDate&) const = default;
};

// The typed date into `date`, or false when the text is no date: for a
// pass over a store, where a date given back from a call went through
// memory. The one below is the same, for everything else.
bool read_typed_date(std::string_view text, CalendarDate& date);

inline std::optional<CalendarDate> read_typed_date(std::string_view text) {
  CalendarDate date;
  if (!read_typed_date(text, date)) return std::nullopt;
  return date;
}

// The years a typed date can have: four digits at most, and no year 0.
inline constexpr int earliest_typed_year = 1;
inline constexpr int latest_typed_year = 9999;

// Exactly YYYY-MM-DD, a real date (how CLAIMPAD_TODAY names today).
std::optional<CalendarDate> read_iso_date(std::string_view text);

// Days since 1970-01-01 (negative before it).
int day_number(const CalendarDate& date);

// Days from the date to today; 0 for a date after today.
int age_in_days(const CalendarDate& date, const CalendarDate& today);

std::string iso_text(const CalendarDate& date);  // "2026-03-05"
// The same text appended: an export writes one for every date it has.
void append_iso_text(std::string& out, const CalendarDate& date);
std::string us_text(const CalendarDate& date);   // "03/05/2026", as the screens show today

// The local date of the system's clock.
CalendarDate local_today();

}  // namespace claimpad
