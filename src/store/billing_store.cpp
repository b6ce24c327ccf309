#include "store/billing_store.h"

#include <string>

#include "core/failure.h"
#include "core/amount.h"

namespace claimpad {

namespace {

// The whole count a file length stands for: nearest, halves to even, as a
// conversion to a 16-bit integer takes it.
int count_of(double records) {
  const double rounded = round_half_even(records);
  // The count comes from a file length, so it is never negative; anything
  // at or above 2^31 is far beyond the limit and is reported as such.
  return rounded > max_billing_files ? max_billing_files + 1 : static_cast<int>(rounded);
}

// The value of a billing file that a record field holds; `File` is a
// BillingFile or a const one.
template <typename File>
auto& text_of(File& file, const RecordField& field) {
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
auto& amount_of(File& file, const RecordField& field) {
  switch (field.kind) {
    case FieldKind::total_charges: return file.total_charges;
    case FieldKind::line_insurance: return file.line(field.line).insurance_payment;
    default: return file.line(field.line).own_payment;
  }
}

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

void BillingStore::open(std::string_view drive_prefix) {
  open_parts(drive_prefix, RecordFiles::exclusive_access);
}

void BillingStore::open_for_reading(std::string_view drive_prefix) {
  open_parts(drive_prefix, RecordFiles::shared_reading);
}

void BillingStore::open_parts(std::string_view drive_prefix, int access_code) {
  for (int i = 0; i < part_count; ++i) {
    std::string name(drive_prefix);
    name += part_files[i].name;
    files_.open_random(i + 1, name, part_files[i].record_length, access_code);
  }
  std::size_t index = 0;
  for (int i = 0; i < part_count; ++i) {
    const PartFile& part = part_files[i];
    std::array<FieldBinding, max_fields_per_part> bindings{};
    for (std::size_t f = 0; f < part.field_count; ++f) {
      bindings[f] = {width_of(part.fields[f].kind), &fields_[index++]};
    }
    files_.declare_fields(i + 1, std::span<const FieldBinding>(bindings.data(), part.field_count));
  }
}

int BillingStore::count_billing_files() {
  const int count = count_of(files_.file_length(1) / counted_record_length);
  if (count > max_billing_files) raise_error(34, ErrorSite::count_billing_files);
  return count;
}

void BillingStore::load_billing_file(BillingFile& file, double k) {
  for (int part = 1; part <= part_count; ++part) files_.get_record(part, k);
  for_each_record_field([&](const RecordField& field, std::size_t index) {
    if (is_amount(field.kind)) {
      amount_of(file, field) = loaded_amount(decode_double(fields_[index]));
    } else {
      text_of(file, field) = fields_[index];
    }
  });
}

void BillingStore::encode_billing_file(const BillingFile& file) {
  for_each_record_field([&](const RecordField& field, std::size_t index) {
    fields_[index] =
        is_amount(field.kind) ? encode_double(amount_of(file, field)) : text_of(file, field);
  });
}

void BillingStore::append_billing_file(BillingFile& file, int billing_file_count) {
  encode_billing_file(file);
  // A full store refuses the append before any part file is touched.
  if (billing_file_count >= max_billing_files) raise_error(11, ErrorSite::append_billing_file);
  write_record(billing_file_count + 1);
  close_all();
  clear_billing_file(file);
}

void BillingStore::rewrite_billing_file(BillingFile& file, double k) {
  encode_billing_file(file);
  write_record(k);
  close_all();
  clear_billing_file(file);
}

void BillingStore::delete_billing_file(BillingFile& file, double k) {
  clear_billing_file(file);
  encode_billing_file(file);
  write_record(k);
  close_all();
}

// All six parts at one record number, in the order 1 to 6, then made durable
// before the caller closes the store: a closed store holds every write.
void BillingStore::write_record(double k) {
  for (int part = 1; part <= part_count; ++part) files_.put_record(part, k);
  for (int part = 1; part <= part_count; ++part) files_.sync_file(part);
}

}  // namespace claimpad
