/*
 * Fills one buffer per part with the records of a consecutive range of billing files, then answers
 * questions about single files from memory. A read must come first: it sets the range and the
 * buffers that record() slices, and both text() and damaged() go through record(). The views
 * handed out point into those buffers, so the next read invalidates them.
 */
#include "store/billing_page.h"

#include <algorithm>

#include "core/failure.h"
#include "store/file_system.h"
#include "store/record_file.h"
#include "store/store_reader.h"

namespace claimpad {

// The parts a page reads are the ones a pass reads at once, the first ones;
// those after them hold texts only, so no damaged amount can hide there.
static_assert(parts_read_at_once.size() == BillingPage::parts_read &&
              parts_read_at_once.back() == BillingPage::parts_read - 1);

void BillingPage::read(RecordFiles& files, int first, int last) {
  first_ = first;
  last_ = std::max(first, last);
  const auto count = static_cast<std::size_t>(last_ - first_ + 1);
  FileSystem& system = files.file_system();
  for (int part = 0; part < parts_read; ++part) {
    const int file_number = part + 1;
    std::string& bytes = bytes_[part];
    // The read below takes its size from this buffer, and bytes it does not deliver stay NUL.
    bytes.assign(count * static_cast<std::size_t>(part_files[part].record_length), '\0');
    const auto offset = static_cast<std::uint64_t>(files.offset_of(file_number, first_));
    raise_on_failure(
        system.read_at(files.handle_of(file_number), bytes.data(), bytes.size(), offset).status,
        21, ErrorSite::get_record);
  }
}

std::string_view BillingPage::record(int part, int n) const {
  const auto length = static_cast<std::size_t>(part_files[part].record_length);
  // With first_ at 5, record 7 starts two record lengths in; n must lie within the range last
  // read.
  return std::string_view(bytes_[part]).substr(static_cast<std::size_t>(n - first_) * length,
                                               length);
}

std::string_view BillingPage::text(int n, FieldKind kind) const {
  const FieldPlace place = place_of(kind);
  if (place.part != 0 || place.width == 0) return {};  // not a text of the first part
  return record(0, n).substr(place.offset, place.width);
}

bool BillingPage::damaged(int n) const {
  for (int part = 0; part < parts_read; ++part) {
    const PartFile& layout = part_files[part];
    const std::string_view bytes = record(part, n);
    std::size_t offset = 0;
    for (std::size_t f = 0; f < layout.field_count; ++f) {
      const FieldKind kind = layout.fields[f].kind;
      if (is_amount(kind) && is_damaged_amount(bytes.substr(offset, amount_width))) return true;
      // Texts are not checked but still move the offset, or the next amount would be cut from the
      // wrong bytes.
      offset += static_cast<std::size_t>(width_of(kind));
    }
  }
  return false;
}

}  // namespace claimpad
