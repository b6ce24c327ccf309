#include "store/billing_page.h"

#include <algorithm>

#include "core/failure.h"
#include "store/file_system.h"
#include "store/record_file.h"

namespace claimpad {

namespace {

// The parts after those a page reads hold texts only, so no damaged amount
// can hide there.
constexpr bool holds_no_amount(const PartFile& part) {
  for (std::size_t f = 0; f < part.field_count; ++f) {
    if (is_amount(part.fields[f].kind)) return false;
  }
  return true;
}
static_assert(holds_no_amount(part_files[4]) && holds_no_amount(part_files[5]));

}  // namespace

void BillingPage::read(RecordFiles& files, int first, int last) {
  first_ = first;
  last_ = std::max(first, last);
  const auto count = static_cast<std::size_t>(last_ - first_ + 1);
  FileSystem& system = files.file_system();
  for (int part = 0; part < parts_read; ++part) {
    const int file_number = part + 1;
    std::string& bytes = bytes_[part];
    bytes.assign(count * static_cast<std::size_t>(part_files[part].record_length), '\0');
    const auto offset = static_cast<std::uint64_t>(files.offset_of(file_number, first_));
    raise_on_failure(
        system.read_at(files.handle_of(file_number), bytes.data(), bytes.size(), offset).status,
        21, ErrorSite::get_record);
  }
}

std::string_view BillingPage::record(int part, int n) const {
  const auto length = static_cast<std::size_t>(part_files[part].record_length);
  return std::string_view(bytes_[part]).substr(static_cast<std::size_t>(n - first_) * length,
                                               length);
}

std::string_view BillingPage::text(int n, FieldKind kind) const {
  const PartFile& layout = part_files[0];
  std::size_t offset = 0;
  for (std::size_t f = 0; f < layout.field_count; ++f) {
    const auto width = static_cast<std::size_t>(width_of(layout.fields[f].kind));
    if (layout.fields[f].kind == kind) return record(0, n).substr(offset, width);
    offset += width;
  }
  return {};
}

bool BillingPage::damaged(int n) const {
  for (int part = 0; part < parts_read; ++part) {
    const PartFile& layout = part_files[part];
    const std::string_view bytes = record(part, n);
    std::size_t offset = 0;
    for (std::size_t f = 0; f < layout.field_count; ++f) {
      const FieldKind kind = layout.fields[f].kind;
      if (is_amount(kind) && is_damaged_amount(bytes.substr(offset, amount_width))) return true;
      offset += static_cast<std::size_t>(width_of(kind));
    }
  }
  return false;
}

}  // namespace claimpad
