// A billing file as the record fields of the six part files, and back.
//
// The record fields are the texts that the part-file layouts cut a record
// into (billing_layout.h), all six parts in order, each exactly as wide as
// its field. These are plain functions on bytes: the store feeds them what
// the record files read, the store check feeds them the bytes of part files
// it reads itself, and anything may be fed to them.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "core/amount.h"
#include "core/cents.h"
#include "store/billing_file.h"
#include "store/billing_layout.h"
#include "store/damaged_amount.h"
#include "store/record_file.h"

namespace claimpad {

using RecordFields = std::array<std::string, total_field_count()>;

// The member of a billing file that a record field holds: a text field's
// text, an amount field's amount. `File` is a BillingFile or a const one.
template <typename File>
auto& text_field(File& file, const RecordField& field) {
  switch (field.kind) {
    case FieldKind::date: return file.date;
    case FieldKind::patient: return file.patient;
    case FieldKind::reason: return file.reason;
    case FieldKind::provider: return file.provider;
    case FieldKind::account_number: return file.account_number;
    case FieldKind::line_date: return file.line(field.line).date;
    default: return file.line(field.line).check_number;
  }
}

template <typename File>
auto& amount_field(File& file, const RecordField& field) {
  switch (field.kind) {
    case FieldKind::total_charges: return file.total_charges;
    case FieldKind::line_insurance: return file.line(field.line).insurance_payment;
    default: return file.line(field.line).own_payment;
  }
}

// The index in RecordFields of the first field of part `part` (0 to 5).
std::size_t first_field_of(int part);

// Cuts one record of part `part` (0 to 5) into its fields. Bytes past the
// end of `record` read as NUL, as a read past the end of a part file gives
// them; bytes past the record length are not looked at.
void split_part_record(int part, std::string_view record, RecordFields& fields);

// The slot in DamagedAmounts of an amount field.
int damaged_slot_of(const RecordField& field);

// A stored amount's 8 bytes (least significant first) as the double they
// hold, read straight from them where the machine keeps doubles that way.
// RunTimeError 20 for fewer than 8 bytes.
inline double stored_double(std::string_view bytes) {
  if constexpr (std::endian::native == std::endian::little) {
    if (bytes.size() < amount_width) raise_error(20, ErrorSite::decode_double);
    double stored;
    std::memcpy(&stored, bytes.data(), sizeof stored);
    return stored;
  } else {
    return decode_double(bytes);
  }
}

// A stored amount as a load holds it: `held` is the amount rounded to the
// cent, or 0 for a damaged one (damaged_amount.h); the result says whether
// it was sound. The one decoding of an amount field, for the store's loads
// and a reader's passes alike; inline, since a pass over a full store
// decodes over six hundred thousand.
inline bool decode_amount(std::string_view bytes, double& held) {
  const double stored = stored_double(bytes);
  const bool sound = !is_damaged_amount(stored);
  held = sound ? round_to_cent(stored) : 0.0;
  return sound;
}

// The working copy from the record fields: texts as stored, amounts
// decoded (decode_amount). A damaged amount is held as 0 and kept, with its
// stored bytes, among the file's damaged amounts.
void decode_billing_file(const RecordFields& fields, BillingFile& file);

// The record fields of a working copy: each text as it is held (the write
// pads or cuts it), each amount as its 8 bytes; a damaged amount that was
// not typed again gets its stored bytes back.
void encode_billing_file(const BillingFile& file, RecordFields& fields);

// Whether the 8 bytes of a stored amount hold a damaged amount
// (damaged_amount.h).
bool is_damaged_amount(std::string_view bytes);

}  // namespace claimpad
