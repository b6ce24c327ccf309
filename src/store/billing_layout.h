// The one field table of a billing file and the layout of the six part files
// that it feeds.
//
// Each text field has its stored width (the bytes of its record field), the
// longest text the screens accept for it, and the blanks a cleared working
// copy holds (wider than the stored width for two fields; a write keeps what
// fits). The record layouts, every screen's limits and the blank widths all
// come from here, so one field's width is written once.
#pragma once

#include <array>
#include <cstddef>

namespace claimpad {

struct TextField {
  int stored_width;
  int typed_limit;
  int blank_width;
};

inline constexpr TextField header_date_field{9, 8, 10};
inline constexpr TextField patient_field{10, 10, 10};
inline constexpr TextField reason_field{20, 20, 20};
inline constexpr TextField provider_field{20, 20, 20};
inline constexpr TextField account_number_field{15, 15, 15};
inline constexpr TextField line_date_field{10, 8, 10};
inline constexpr TextField check_number_field{8, 7, 10};
// The follow-up data of a billing file (its seventh part, below).
inline constexpr TextField claim_number_field{20, 20, 20};
inline constexpr TextField follow_up_date_field{10, 10, 10};
inline constexpr TextField note_field{60, 60, 60};
// The status is one digit, 1 to 7, or a blank for none.
inline constexpr int status_width = 1;
// An amount is an 8-byte IEEE double, least significant byte first.
inline constexpr int amount_width = 8;

// No typed text is ever cut short when it is stored.
constexpr bool fits(const TextField& field) { return field.typed_limit <= field.stored_width; }
static_assert(fits(header_date_field) && fits(patient_field) && fits(reason_field) &&
              fits(provider_field) && fits(account_number_field) && fits(line_date_field) &&
              fits(check_number_field) && fits(claim_number_field) &&
              fits(follow_up_date_field) && fits(note_field));

// What one record field of a part file holds.
enum class FieldKind {
  date,
  patient,
  reason,
  provider,
  total_charges,
  account_number,
  line_date,
  line_insurance,
  line_own,
  line_check_number,
  claim_number,
  status,
  follow_up_date,
  note,
};

struct RecordField {
  FieldKind kind;
  int line = 0;  // the payment line 1-9 of the line fields
};

constexpr int width_of(FieldKind kind) {
  switch (kind) {
    case FieldKind::date: return header_date_field.stored_width;
    case FieldKind::patient: return patient_field.stored_width;
    case FieldKind::reason: return reason_field.stored_width;
    case FieldKind::provider: return provider_field.stored_width;
    case FieldKind::account_number: return account_number_field.stored_width;
    case FieldKind::line_date: return line_date_field.stored_width;
    case FieldKind::line_check_number: return check_number_field.stored_width;
    case FieldKind::claim_number: return claim_number_field.stored_width;
    case FieldKind::status: return status_width;
    case FieldKind::follow_up_date: return follow_up_date_field.stored_width;
    case FieldKind::note: return note_field.stored_width;
    case FieldKind::total_charges:
    case FieldKind::line_insurance:
    case FieldKind::line_own: return amount_width;
  }
  return 0;
}

constexpr bool is_amount(FieldKind kind) {
  return kind == FieldKind::total_charges || kind == FieldKind::line_insurance ||
         kind == FieldKind::line_own;
}

inline constexpr std::size_t max_fields_per_part = 9;

// One part file: its name on the drive, its record length and its fields in
// record order, laid end to end.
struct PartFile {
  const char* name;
  int record_length;
  std::size_t field_count;
  std::array<RecordField, max_fields_per_part> fields;
};

inline constexpr int part_count = 6;

// Billing file k is record k of all six. The first holds the header and
// payment line 1, the next three lines 2 to 9 as (date, insurance, own),
// the fifth the nine check numbers and the sixth the account number.
inline constexpr std::array<PartFile, part_count> part_files = {{
    {"PART11.CLM", 93, 8,
     {{{FieldKind::date}, {FieldKind::patient}, {FieldKind::reason}, {FieldKind::provider},
       {FieldKind::total_charges}, {FieldKind::line_date, 1}, {FieldKind::line_insurance, 1},
       {FieldKind::line_own, 1}}}},
    {"PART22.CLM", 78, 9,
     {{{FieldKind::line_date, 2}, {FieldKind::line_insurance, 2}, {FieldKind::line_own, 2},
       {FieldKind::line_date, 3}, {FieldKind::line_insurance, 3}, {FieldKind::line_own, 3},
       {FieldKind::line_date, 4}, {FieldKind::line_insurance, 4}, {FieldKind::line_own, 4}}}},
    {"PART33.CLM", 78, 9,
     {{{FieldKind::line_date, 5}, {FieldKind::line_insurance, 5}, {FieldKind::line_own, 5},
       {FieldKind::line_date, 6}, {FieldKind::line_insurance, 6}, {FieldKind::line_own, 6},
       {FieldKind::line_date, 7}, {FieldKind::line_insurance, 7}, {FieldKind::line_own, 7}}}},
    {"PART44.CLM", 52, 6,
     {{{FieldKind::line_date, 8}, {FieldKind::line_insurance, 8}, {FieldKind::line_own, 8},
       {FieldKind::line_date, 9}, {FieldKind::line_insurance, 9}, {FieldKind::line_own, 9}}}},
    {"PART55.CLM", 72, 9,
     {{{FieldKind::line_check_number, 1}, {FieldKind::line_check_number, 2},
       {FieldKind::line_check_number, 3}, {FieldKind::line_check_number, 4},
       {FieldKind::line_check_number, 5}, {FieldKind::line_check_number, 6},
       {FieldKind::line_check_number, 7}, {FieldKind::line_check_number, 8},
       {FieldKind::line_check_number, 9}}}},
    {"PART66.CLM", 15, 1, {{{FieldKind::account_number}}}},
}};

// Each layout fills its record exactly: no gap and no spare byte.
constexpr bool fills_its_record(const PartFile& part) {
  int total = 0;
  for (std::size_t i = 0; i < part.field_count; ++i) total += width_of(part.fields[i].kind);
  return total == part.record_length;
}
static_assert(fills_its_record(part_files[0]) && fills_its_record(part_files[1]) &&
              fills_its_record(part_files[2]) && fills_its_record(part_files[3]) &&
              fills_its_record(part_files[4]) && fills_its_record(part_files[5]));

// The seventh part: the follow-up data of billing file k as its record k.
// It is not one of the six: a store without it holds no follow-up data and
// is read and written exactly as before; once a save sets follow-up data it
// is made at the length of the six and kept in step with them.
inline constexpr PartFile follow_up_part = {
    "PART77.CLM", 91, 4,
    {{{FieldKind::claim_number}, {FieldKind::status}, {FieldKind::follow_up_date},
      {FieldKind::note}}}};
static_assert(fills_its_record(follow_up_part));

// The most parts a store has: the six, and the seventh once it holds
// follow-up data. Counted from 0, the seventh is part 6.
inline constexpr int most_parts = part_count + 1;
inline constexpr int follow_up_index = part_count;
constexpr const PartFile& layout_of(int part) {
  return part < part_count ? part_files[static_cast<std::size_t>(part)] : follow_up_part;
}

// The record fields of all six parts together (42).
constexpr std::size_t total_field_count() {
  std::size_t total = 0;
  for (const PartFile& part : part_files) total += part.field_count;
  return total;
}

// The count of billing files comes from the first part file's length.
inline constexpr int counted_record_length = part_files[0].record_length;

}  // namespace claimpad
