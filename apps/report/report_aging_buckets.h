// How long an open file has been open, in the buckets the aging screen and
// the export's Aging sheet share: 0-30, 31-60, 61-90, 91-180 and over 180
// days, and a file with no date apart.
#pragma once

#include <array>
#include <string_view>

#include "core/calendar_date.h"

namespace claimpad::report {

struct AgingBucket {
  std::string_view label;
  int fewest_days;  // the youngest age that belongs here
  int most_days;    // the oldest age that still belongs here
};

inline constexpr int no_date_bucket = 5;
inline constexpr std::array<AgingBucket, 6> aging_buckets = {{
    {"0-30 DAYS", 0, 30},
    {"31-60 DAYS", 31, 60},
    {"61-90 DAYS", 61, 90},
    {"91-180 DAYS", 91, 180},
    {"OVER 180 DAYS", 181, 0x7FFFFFFF},
    {"NO DATE", 0, 0},
}};

// The bucket of a file with the typed date, given today.
inline int aging_bucket_of(std::string_view typed_date, const CalendarDate& today) {
  CalendarDate date;
  if (!read_typed_date(typed_date, date)) return no_date_bucket;
  const int age = age_in_days(date, today);
  int bucket = 0;
  while (age > aging_buckets[static_cast<std::size_t>(bucket)].most_days) ++bucket;
  return bucket;
}

}  // namespace claimpad::report
