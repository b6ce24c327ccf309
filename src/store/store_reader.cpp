#include "store/store_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <utility>

#include "core/amount.h"
#include "core/blank_text.h"
#include "core/failure.h"
#include "store/billing_record.h"
#include "store/damaged_amount.h"
#include "store/data_drive.h"
#include "store/file_system.h"
#include "store/journal.h"
#include "store/store_shape.h"
#include "store/record_file.h"

namespace claimpad {

namespace {

struct PlacedField {
  FieldPlace place;
  RecordField field;
};

// The places of the nineteen amounts, and of the twenty-three texts, in
// part order.
template <bool amounts>
constexpr auto places() {
  constexpr std::size_t count = [] {
    std::size_t n = 0;
    for (const PartFile& part : part_files) {
      for (std::size_t i = 0; i < part.field_count; ++i) n += is_amount(part.fields[i].kind) == amounts;
    }
    return n;
  }();
  std::array<PlacedField, count> found{};
  std::size_t n = 0;
  for (std::size_t p = 0; p < part_files.size(); ++p) {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < part_files[p].field_count; ++i) {
      const RecordField& field = part_files[p].fields[i];
      const auto width = static_cast<std::size_t>(width_of(field.kind));
      if (is_amount(field.kind) == amounts) found[n++] = {{p, offset, width}, field};
      offset += width;
    }
  }
  return found;
}
constexpr auto amount_places = places<true>();
constexpr auto text_places = places<false>();
static_assert(amount_places.size() + text_places.size() == total_field_count());

// The amounts lie in the parts as the total charges, then each line's
// insurance and own payment in line order, as StoredCents has them.
constexpr bool amounts_in_line_order() {
  if (amount_places.size() != 1 + 2 * payment_line_count) return false;
  if (amount_places[0].field.kind != FieldKind::total_charges) return false;
  for (int k = 1; k <= payment_line_count; ++k) {
    const RecordField insurance = amount_places[static_cast<std::size_t>(2 * k - 1)].field;
    const RecordField own = amount_places[static_cast<std::size_t>(2 * k)].field;
    if (insurance.kind != FieldKind::line_insurance || insurance.line != k) return false;
    if (own.kind != FieldKind::line_own || own.line != k) return false;
  }
  return true;
}
static_assert(amounts_in_line_order());

// Every amount lies in a part a pass reads at once.
static_assert(std::none_of(amount_places.begin(), amount_places.end(),
                           [](const PlacedField& amount) { return read_when_asked(amount.place.part); }));

// The stored double of an amount, straight from the read buffer (a part
// read at once always holds the whole record).
double stored_amount(const StoredRecord& record, const FieldPlace& place) {
  return stored_double({record.parts[place.part].data() + place.offset, amount_width});
}

// The cents when every amount is held at its cent and in range, as a save
// stores it (held_amounts_cents): nothing needs rounding. False when one is
// not, and the cents are not all set. The nineteen are first taken out of
// their fixed places into one row, which is then told in one loop: the
// quick way through a pass.
template <std::size_t... at>
bool decode_held_cents(const StoredRecord& record, StoredCents& cents,
                       std::index_sequence<at...>) {
  const double stored[] = {stored_amount(record, amount_places[at].place)...};
  std::int64_t whole[sizeof...(at)];
  const bool held = held_amounts_cents(stored, whole);
  ((cents[at] = whole[at]), ...);
  return held;
}

bool decode_held_cents(const StoredRecord& record, StoredCents& cents) {
  return decode_held_cents(record, cents, std::make_index_sequence<amount_places.size()>());
}

}  // namespace

StoreReader::StoreReader(FileSystem& files, const DataDrives& drives, std::size_t block_bytes)
    : files_(files), drives_(drives), block_bytes_(block_bytes) {}

StoreReader::~StoreReader() { close(); }

void StoreReader::open(std::string_view drive_prefix) {
  close();
  // A part missing beside parts that are there is the damage the program
  // refuses, and told the same way; a store with no part at all cannot be
  // read (a reader makes nothing, not even a folder).
  std::array<bool, part_count> missing{};
  for (std::size_t p = 0; p < part_count; ++p) {
    Part& part = parts_[p];
    std::string name(drive_prefix);
    name += part_files[p].name;
    part.path = drives_.path_of(name);  // a reader makes no folder
    part.record_length = static_cast<std::size_t>(part_files[p].record_length);
    missing[p] = !files_.exists(part.path);
  }
  const bool some_there = std::find(missing.begin(), missing.end(), false) != missing.end();
  for (std::size_t p = 0; p < part_count; ++p) {
    if (missing[p] && some_there) continue;
    parts_[p].handle = value_or_raise(files_.open_shared(parts_[p].path), 21, ErrorSite::open_random);
  }
  open_follow_up(drive_prefix);
  // A save that did not finish may have left any part half written, and only
  // claimpad may roll it back; parts that disagree are damage. A journal
  // that is not whole was cut short before any part was touched.
  const std::string journal = journal_path_beside(parts_[0].path);
  OpenParts open_parts;
  for (std::size_t p = 0; p < most_parts; ++p) open_parts[p] = {parts_[p].handle, parts_[p].path};
  const JournalFound found = find_journal(files_, journal, open_parts, ErrorSite::open_random);
  if (found.state == JournalState::whole || found.state == JournalState::unusable) {
    close();
    refuse_store(found.state == JournalState::whole
                     ? unfinished_save_notice(journal)
                     : unusable_journal_notice(journal, found, drive_prefix));
  }
  std::array<std::optional<std::uint64_t>, part_count> lengths;
  for (std::size_t p = 0; p < part_count; ++p) {
    if (parts_[p].handle < 0) continue;  // missing
    lengths[p] = value_or_raise(files_.length(parts_[p].handle), 21, ErrorSite::file_length);
  }
  std::optional<std::uint64_t> follow_up_length;
  if (parts_[follow_up_index].handle >= 0) {
    follow_up_length =
        value_or_raise(files_.length(parts_[follow_up_index].handle), 21, ErrorSite::file_length);
  }
  const StoreShape shape = shape_of(lengths, follow_up_length);
  has_follow_up_ = shape.has_follow_up();
  if (!shape.agrees()) {
    const std::string first_part = parts_[0].path;
    close();
    refuse_store(disagreement_notice(shape, first_part, drive_prefix));
  }
  const std::uint64_t count = shape.common_records();
  if (beyond_store_limit(count)) {
    close();
    check_store_limit(count);
  }
  count_ = static_cast<int>(count);
}

// The seventh part, opened like the six when it is there; without it the
// store has no follow-up data.
void StoreReader::open_follow_up(std::string_view drive_prefix) {
  Part& part = parts_[follow_up_index];
  std::string name(drive_prefix);
  name += follow_up_part.name;
  part.path = drives_.path_of(name);
  if (!files_.exists(part.path)) return;
  part.handle = value_or_raise(files_.open_shared(part.path), 21, ErrorSite::open_random);
  part.record_length = static_cast<std::size_t>(follow_up_part.record_length);
}

void StoreReader::open_beside(const StoreReader& first) noexcept {
  close();
  // Only what reading needs, and nothing that could fail half way: a
  // reader holding some of the first reader's handles without knowing
  // they are borrowed would close them. The paths serve only the opening.
  for (std::size_t p = 0; p < most_parts; ++p) {
    parts_[p].handle = first.parts_[p].handle;
    parts_[p].record_length = first.parts_[p].record_length;
  }
  has_follow_up_ = first.has_follow_up_;
  count_ = first.count_;
  borrowed_ = true;
}

void StoreReader::close() {
  has_follow_up_ = false;
  for (Part& part : parts_) {
    if (part.handle >= 0 && !borrowed_) files_.close(part.handle);
    part.handle = -1;
    // The buffers stay for the next pass: freeing them gave their pages
    // back, and faulting them in again was most of a pass over a store in
    // the page cache.
  }
  borrowed_ = false;
  count_ = 0;
}

void StoreReader::make_buffers() {
  std::size_t longest = 1;
  for (const Part& part : parts_) longest = std::max(longest, part.record_length);
  run_length_ = static_cast<int>(std::max<std::size_t>(1, block_bytes_ / longest));
  // Once per reader: every part's block holds one run.
  for (Part& part : parts_) {
    part.block.resize(static_cast<std::size_t>(run_length_) * part.record_length);
  }
}

void StoreReader::start_pass() {
  make_buffers();
  for (Part& part : parts_) part.run_read = no_run;
}

std::string_view StoreReader::asked_record(std::size_t p, std::size_t at) {
  Part& part = parts_[p];
  if (part.run_read != run_first_) {
    read_run(part);
    part.run_read = run_first_;
  }
  return record_in_run(part, at);
}

void StoreReader::read_run(Part& part) {
  const std::uint64_t offset = static_cast<std::uint64_t>(run_first_) * part.record_length;
  const std::size_t wanted = run_count_ * part.record_length;
  const std::size_t got = value_or_raise(
      files_.read_at(part.handle, part.block.data(), wanted, offset), 21, ErrorSite::get_record);
  std::fill(part.block.begin() + static_cast<std::ptrdiff_t>(got),
            part.block.begin() + static_cast<std::ptrdiff_t>(wanted), '\0');
}

bool stored_texts_are_blank(const StoredRecord& record) {
  return std::all_of(text_places.begin(), text_places.end(), [&](const PlacedField& text) {
    return is_blank_text(stored_field(record, text.place));
  });
}

bool decode_stored_cents(const StoredRecord& record, StoredCents& cents) {
  // Nearly always every amount is held at its cent and in range, as a save
  // stores it: then nothing needs rounding.
  if (decode_held_cents(record, cents)) return true;
  // What a load holds, every amount looked at whatever the others hold (a
  // damaged one is 0).
  bool sound = true;
  for (std::size_t i = 0; i < amount_places.size(); ++i) {
    double held = 0;
    sound &= decode_amount(stored_field(record, amount_places[i].place), held);
    cents[i] = whole_cents(held);
  }
  return sound;
}

void set_amounts(const StoredCents& cents, BillingFile& file) {
  for (std::size_t i = 0; i < amount_places.size(); ++i) {
    amount_field(file, amount_places[i].field) = static_cast<double>(cents[i]) / 100;
  }
}

bool decode_stored_amounts(const StoredRecord& record, BillingFile& file) {
  StoredCents cents;
  const bool sound = decode_stored_cents(record, cents);
  if (sound) set_amounts(cents, file);
  return sound;
}

void decode_stored_texts(const StoredRecord& record, BillingFile& file) {
  for (const PlacedField& text : text_places) {
    const std::string_view bytes = stored_field(record, text.place);
    text_field(file, text.field).assign(bytes.data(), bytes.size());
  }
}

}  // namespace claimpad
