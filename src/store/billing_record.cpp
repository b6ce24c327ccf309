/*
 * Turns the bytes of part records into one string per field, and those strings into a billing file
 * and back. Splitting fills the fields of one part at a time; decoding and encoding walk all parts
 * through the same visitor, so an index means the same field in both directions. Damaged amounts
 * travel beside the file's own amounts, in slots chosen by the field's kind and line.
 */
#include "store/billing_record.h"

#include "core/amount.h"
#include "store/damaged_amount.h"
#include "store/record_file.h"

namespace claimpad {

namespace {

// Calls `visit(field, index)` for every record field of every part, in part
// order, with its index among the store's record fields.
template <typename Visit>
void for_each_record_field(Visit visit) {
  std::size_t index = 0;
  for (const PartFile& part : part_files) {
    for (std::size_t i = 0; i < part.field_count; ++i) visit(part.fields[i], index++);
  }
}

}  // namespace

std::size_t first_field_of(int part) {
  std::size_t index = 0;
  for (int p = 0; p < part; ++p) index += part_files[p].field_count;
  return index;
}

void split_part_record(int part, std::string_view record, RecordFields& fields) {
  const PartFile& layout = part_files[part];
  std::size_t offset = 0;
  std::size_t index = first_field_of(part);
  for (std::size_t f = 0; f < layout.field_count; ++f) {
    const auto width = static_cast<std::size_t>(width_of(layout.fields[f].kind));
    std::string& field = fields[index++];
    field.assign(width, '\0');
    // A field that starts past the record's end stays NUL, and substr is kept from throwing. With
    // a 10-byte record, a 4-byte field at offset 8 gets two bytes and keeps two NULs.
    if (offset < record.size()) {
      const std::string_view present = record.substr(offset, width);
      field.replace(0, present.size(), present);
    }
    offset += width;
  }
}

int damaged_slot_of(const RecordField& field) {
  switch (field.kind) {
    case FieldKind::total_charges: return DamagedAmounts::total_charges_slot;
    case FieldKind::line_insurance: return DamagedAmounts::insurance_slot(field.line);
    default: return DamagedAmounts::own_slot(field.line);
  }
}

void decode_billing_file(const RecordFields& fields, BillingFile& file) {
  for_each_record_field([&](const RecordField& field, std::size_t index) {
    if (is_amount(field.kind)) {
      const std::string& bytes = fields[index];
      const bool sound = decode_amount(bytes, amount_field(file, field));
      // A sound amount passes an empty string, which encoding takes as nothing kept.
      file.damaged.keep(damaged_slot_of(field),
                        sound ? std::string() : bytes.substr(0, amount_width));
    } else {
      text_field(file, field) = fields[index];
    }
  });
}

void encode_billing_file(const BillingFile& file, RecordFields& fields) {
  for_each_record_field([&](const RecordField& field, std::size_t index) {
    if (!is_amount(field.kind)) {
      fields[index] = text_field(file, field);
    } else if (const std::string& kept = file.damaged.stored(damaged_slot_of(field));
               !kept.empty()) {
      fields[index] = kept;
    } else {
      fields[index] = encode_double(amount_field(file, field));
    }
  });
}

// The inner call picks the overload for a double, so this does not call itself.
bool is_damaged_amount(std::string_view bytes) { return is_damaged_amount(stored_double(bytes)); }

}  // namespace claimpad
