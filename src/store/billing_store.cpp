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
  decode_billing_file(fields_, file);
}

void BillingStore::append_billing_file(BillingFile& file, int billing_file_count) {
  encode_billing_file(file, fields_);
  // A full store refuses the append before any part file is touched.
  if (billing_file_count >= max_billing_files) raise_error(11, ErrorSite::append_billing_file);
  write_record(billing_file_count + 1);
  close_all();
  clear_billing_file(file);
}

void BillingStore::rewrite_billing_file(BillingFile& file, double k) {
  encode_billing_file(file, fields_);
  write_record(k);
  close_all();
  clear_billing_file(file);
}

void BillingStore::delete_billing_file(BillingFile& file, double k) {
  clear_billing_file(file);
  encode_billing_file(file, fields_);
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
