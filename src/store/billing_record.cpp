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
    if (offset < record.size()) {
      const std::string_view present = record.substr(offset, width);
      field.replace(0, present.size(), present);
    }
    offset += width;
  }
}

void decode_billing_file(const RecordFields& fields, BillingFile& file) {
  for_each_record_field([&](const RecordField& field, std::size_t index) {
    if (is_amount(field.kind)) {
      amount_field(file, field) = loaded_amount(decode_double(fields[index]));
    } else {
      text_field(file, field) = fields[index];
    }
  });
}

void encode_billing_file(const BillingFile& file, RecordFields& fields) {
  for_each_record_field([&](const RecordField& field, std::size_t index) {
    fields[index] =
        is_amount(field.kind) ? encode_double(amount_field(file, field)) : text_field(file, field);
  });
}

bool is_damaged_amount(std::string_view bytes) { return is_damaged_amount(decode_double(bytes)); }

}  // namespace claimpad
