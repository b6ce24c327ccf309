// The follow-up data of a billing file, which a person chasing the bill
// keeps: the insurer's claim number, where the claim stands, the day to ask
// about it next, and a note. It is held in the working copy with the rest
// of the file and stored as one fixed record of the seventh part
// (follow_up_part in billing_layout.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/calendar_date.h"

namespace claimpad {

// Chosen with one key, 1 to 7; a file without follow-up data has none.
enum class FollowUpStatus : std::uint8_t {
  none,
  not_sent,
  sent,
  pending,
  denied,
  appealed,
  paid,
  closed,
};
inline constexpr int status_choice_count = 7;

// "NOT SENT" to "CLOSED"; empty for none.
std::string_view status_name(FollowUpStatus status);
// The status of a choice key '1' to '7', or none for any other byte.
FollowUpStatus status_of_choice(char key);

struct FollowUp {
  std::string claim_number;
  FollowUpStatus status = FollowUpStatus::none;
  std::string date;  // a typed date (core/calendar_date.h), or blank
  std::string note;

  bool operator==(const FollowUp&) const = default;
};

// Blanks every text and takes the status away.
void clear_follow_up(FollowUp& follow_up);
// Whether any of the four is set (a text that is not all blanks).
bool follow_up_is_set(const FollowUp& follow_up);

// The record of the seventh part: each text padded with blanks or cut at
// its stored width, the status as its digit or a blank.
std::string encode_follow_up(const FollowUp& follow_up);
// The follow-up data of a stored record; bytes past its end read as
// blanks, and a status byte that is no choice as none.
FollowUp decode_follow_up(std::string_view record);

// One field of a stored record, as stored (empty past the record's end).
std::string_view stored_claim_number(std::string_view record);
std::string_view stored_follow_up_date(std::string_view record);
FollowUpStatus stored_status(std::string_view record);
// The follow-up date of a stored record, or nothing when it holds none (or
// what is no date).
std::optional<CalendarDate> stored_follow_up_day(std::string_view record);

}  // namespace claimpad
