/*
 * Converts follow-up data between its working form and one fixed-length record, using a single
 * chain of field offsets for both directions. Encoding lays text over a blank record; decoding
 * goes through the same stored-field readers that callers can use on a raw record without decoding
 * it all. Nothing here keeps state or reports an error: short records and unknown status bytes
 * turn into blanks or none.
 */
#include "store/follow_up.h"

#include <algorithm>
#include <array>

#include "store/billing_layout.h"

namespace claimpad {

namespace {

// Indexed by the numeric value of FollowUpStatus, so the order must match the enum; index 0 is the
// empty name for none.
constexpr std::array<std::string_view, status_choice_count + 1> status_names = {
    "", "NOT SENT", "SENT", "PENDING", "DENIED", "APPEALED", "PAID", "CLOSED"};

// Where each field begins in the record, in the order of follow_up_part.
constexpr std::size_t claim_offset = 0;
constexpr std::size_t status_offset = claim_offset + claim_number_field.stored_width;
constexpr std::size_t date_offset = status_offset + status_width;
constexpr std::size_t note_offset = date_offset + follow_up_date_field.stored_width;
// Stops the build when a field width changes without the record length, which would shift or cut
// stored fields.
static_assert(note_offset + note_field.stored_width ==
              static_cast<std::size_t>(follow_up_part.record_length));

// The check comes first because substr throws for an offset past the end; a field only partly
// there comes back shortened.
std::string_view field_of(std::string_view record, std::size_t offset, int width) {
  if (offset >= record.size()) return {};
  return record.substr(offset, static_cast<std::size_t>(width));
}

void put_text(std::string& record, std::size_t offset, int width, const std::string& text) {
  // Replaces exactly as many bytes as it copies, so the record keeps its length and later fields
  // stay in place.
  const std::size_t kept = std::min(text.size(), static_cast<std::size_t>(width));
  record.replace(offset, kept, text, 0, kept);
}

// A stored text as the working copy holds it: its full width, with NULs
// and missing bytes as blanks.
std::string held_text(std::string_view stored, int width) {
  // The stored text must not be longer than width, or the loop writes past the end; field_of
  // ensures that.
  std::string text(static_cast<std::size_t>(width), ' ');
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] != '\0') text[i] = stored[i];
  }
  return text;
}

bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\0'; });
}

}  // namespace

std::string_view status_name(FollowUpStatus status) {
  return status_names[static_cast<std::size_t>(status)];
}

FollowUpStatus status_of_choice(char key) {
  if (key < '1' || key > '0' + status_choice_count) return FollowUpStatus::none;
  // Relies on the enum values following the keys: '4' - '0' is 4, denied.
  return static_cast<FollowUpStatus>(key - '0');
}

void clear_follow_up(FollowUp& follow_up) {
  follow_up.claim_number.assign(claim_number_field.blank_width, ' ');
  follow_up.status = FollowUpStatus::none;
  follow_up.date.assign(follow_up_date_field.blank_width, ' ');
  follow_up.note.assign(note_field.blank_width, ' ');
}

bool follow_up_is_set(const FollowUp& follow_up) {
  return follow_up.status != FollowUpStatus::none || !blank(follow_up.claim_number) ||
         !blank(follow_up.date) || !blank(follow_up.note);
}

std::string encode_follow_up(const FollowUp& follow_up) {
  std::string record(static_cast<std::size_t>(follow_up_part.record_length), ' ');
  put_text(record, claim_offset, claim_number_field.stored_width, follow_up.claim_number);
  if (follow_up.status != FollowUpStatus::none) {
    record[status_offset] = static_cast<char>('0' + static_cast<int>(follow_up.status));
  }
  put_text(record, date_offset, follow_up_date_field.stored_width, follow_up.date);
  put_text(record, note_offset, note_field.stored_width, follow_up.note);
  return record;
}

FollowUp decode_follow_up(std::string_view record) {
  FollowUp follow_up;
  follow_up.claim_number = held_text(stored_claim_number(record), claim_number_field.stored_width);
  follow_up.status = stored_status(record);
  follow_up.date = held_text(stored_follow_up_date(record), follow_up_date_field.stored_width);
  follow_up.note = held_text(field_of(record, note_offset, note_field.stored_width),
                             note_field.stored_width);
  return follow_up;
}

// The view points into the caller's record and is valid only as long as those bytes are.
std::string_view stored_claim_number(std::string_view record) {
  return field_of(record, claim_offset, claim_number_field.stored_width);
}

std::string_view stored_follow_up_date(std::string_view record) {
  return field_of(record, date_offset, follow_up_date_field.stored_width);
}

std::optional<CalendarDate> stored_follow_up_day(std::string_view record) {
  return read_typed_date(stored_follow_up_date(record));
}

FollowUpStatus stored_status(std::string_view record) {
  const std::string_view status = field_of(record, status_offset, status_width);
  // A record ending before the status byte gives an empty view, so status[0] is read only after
  // that test.
  return status.empty() ? FollowUpStatus::none : status_of_choice(status[0]);
}

}  // namespace claimpad
