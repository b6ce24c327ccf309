// Every billing file of the store in one pass, for a program that only
// reads it (the report program).
//
// The six part files are opened for reading only, shared with other readers
// and refused while a writer holds them, and read front to back in runs of
// the same billing files, one buffer per part: a pass over a full store
// costs a few hundred reads, not one per record. The two parts that hold
// no amount are read only when a visit asks for one of their texts.
// Billing file k is record k of every part. The parts must agree, as for
// the main program: the same whole number of records each, and no journal
// of a save that did not finish (only claimpad may roll one back). Nothing
// is ever written and no folder is made. Failures are RunTimeErrors with
// what the system said: 21 for a part that cannot be opened or read, or a
// store refused (with its notice), 34 for a count above 32767.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cents.h"
#include "core/failure.h"
#include "store/billing_file.h"
#include "store/billing_layout.h"

namespace claimpad {

class DataDrives;
class FileSystem;

class StoreReader;

// Whether a part holds none of the amounts: the check numbers and the
// account number. A pass reads those parts only when a visit asks for one
// of their texts (most reports never do), a run at a time.
constexpr bool read_when_asked(std::size_t part) {
  for (std::size_t i = 0; i < part_files[part].field_count; ++i) {
    if (is_amount(part_files[part].fields[i].kind)) return false;
  }
  return true;
}

// The parts a pass reads at once, in part order.
inline constexpr auto parts_read_at_once = [] {
  constexpr std::size_t count = [] {
    std::size_t n = 0;
    for (std::size_t p = 0; p < part_count; ++p) n += !read_when_asked(p);
    return n;
  }();
  std::array<std::size_t, count> parts{};
  std::size_t n = 0;
  for (std::size_t p = 0; p < part_count; ++p) {
    if (!read_when_asked(p)) parts[n++] = p;
  }
  return parts;
}();

// The records of one billing file, each exactly its part's record length,
// valid during the visit only.
struct StoredRecord {
  int number = 0;
  // The records of the parts that hold amounts; those of the other parts
  // come from part(), as any text should.
  std::array<std::string_view, part_count> parts;
  // Its record of the seventh part, or empty when the store has none.
  std::string_view follow_up;

  // The record of part `p` (0-5), read now when the pass has not read it.
  std::string_view part(std::size_t p) const;

 private:
  friend class StoreReader;
  StoreReader* reader_ = nullptr;
  std::size_t at_in_run_ = 0;
};

class StoreReader {
 public:
  // The most bytes one part's read buffer holds, unless the reader is
  // made with fewer.
  static constexpr std::size_t block_size = 64 * 1024;

  StoreReader(FileSystem& files, const DataDrives& drives, std::size_t block_bytes = block_size);
  ~StoreReader();
  StoreReader(const StoreReader&) = delete;
  StoreReader& operator=(const StoreReader&) = delete;

  // Opens the six part files of the drive ("A:", "B:" or "C:"), and the
  // seventh when it is there (a pass reads it when it holds anything), and
  // counts the billing files. The one place where the parts are opened: whatever
  // must hold of them before they are read is checked here.
  void open(std::string_view drive_prefix);
  // Reads the store `first` has open through the very same open parts, for
  // a share of a pass beside it on another thread: nothing is opened again,
  // so it is the same parts and the same count, under the locks `first`
  // holds. `first` stays open while this reader reads; this one's close()
  // closes none of its parts.
  void open_beside(const StoreReader& first) noexcept;
  // Closes the parts, which gives their locks back. The read buffers (a
  // run of every part) stay until the reader goes, so that a program that
  // reads the store again and again keeps one reader.
  void close();
  int billing_file_count() const { return count_; }
  // Makes the read buffers of the open store now, on this thread, rather
  // than at the first pass, which may be made on another.
  void make_buffers();
  // The billing files a pass reads at once, once the buffers are made.
  int run_length() const { return run_length_; }

  // Reads billing files 1 to the count in order, from the start of every
  // part, and gives each one to `visit(const StoredRecord&)`. The parts are
  // read in runs of the same billing files, so that each record of a run
  // lies at a fixed step in its part's buffer. A template, so that the
  // visit of each of a full store's records is not a call through a
  // pointer.
  template <typename Visit>
  void read_all(Visit&& visit) {
    read_range(0, count_, std::forward<Visit>(visit));
  }

  // The same for billing files `begin` + 1 to `end` only (0 <= begin <=
  // end <= the count): one share of a pass that several readers of the
  // same store make side by side, each on a thread of its own.
  template <typename Visit>
  void read_range(int begin, int end, Visit&& visit) {
    start_pass();
    StoredRecord record;
    record.reader_ = this;
    for (int first = begin; first < end; first += run_length_) {
      const int length = std::min(run_length_, end - first);
      run_first_ = static_cast<std::size_t>(first);
      run_count_ = static_cast<std::size_t>(length);
      for (const std::size_t p : parts_read_at_once) read_run(parts_[p]);
      if (has_follow_up_) read_run(parts_[follow_up_index]);
      for (int i = 0; i < length; ++i) {
        const auto at = static_cast<std::size_t>(i);
        for (const std::size_t p : parts_read_at_once) record.parts[p] = record_in_run(parts_[p], at);
        if (has_follow_up_) record.follow_up = record_in_run(parts_[follow_up_index], at);
        record.number = first + i + 1;
        record.at_in_run_ = at;
        visit(std::as_const(record));
      }
    }
  }

  // Record `at` of the current run of part `p`, which the pass reads the
  // first time any record of the run is asked for.
  std::string_view asked_record(std::size_t p, std::size_t at);

 private:
  struct Part {
    int handle = -1;
    std::string path;
    std::size_t record_length = 0;
    std::vector<char> block;
    // The first record of the run the block holds, of a part read when asked.
    std::size_t run_read = no_run;
  };
  static constexpr std::size_t no_run = ~std::size_t{0};
  void start_pass();
  void open_follow_up(std::string_view drive_prefix);
  // Record `at` (0-based) of the run in the part's block.
  static std::string_view record_in_run(const Part& part, std::size_t at) {
    return {part.block.data() + at * part.record_length, part.record_length};
  }
  // Fills the part's block with the records of the run being visited;
  // bytes past the end of the file are NUL.
  void read_run(Part& part);

  FileSystem& files_;
  const DataDrives& drives_;
  // The six, and the seventh when the store has it (has_follow_up_).
  std::array<Part, most_parts> parts_;
  bool has_follow_up_ = false;
  // The handles are another reader's (open_beside).
  bool borrowed_ = false;
  int count_ = 0;
  std::size_t block_bytes_;
  // The billing files of one run: what block_bytes_ holds of the longest
  // record.
  int run_length_ = 1;
  // The first billing file (0-based) of the run being visited, and how
  // many it has (fewer than run_length_ at the end of a range).
  std::size_t run_first_ = 0;
  std::size_t run_count_ = 0;
};

inline std::string_view StoredRecord::part(std::size_t p) const {
  if (!parts[p].empty() || reader_ == nullptr) return parts[p];
  return reader_->asked_record(p, at_in_run_);
}

// Where a field lies in a stored record: its part (0-5), offset and width.
struct FieldPlace {
  std::size_t part = 0;
  std::size_t offset = 0;
  std::size_t width = 0;
};

// The place of a field (`line` 1-9 for the line fields, 0 for the others).
constexpr FieldPlace place_of(FieldKind kind, int line = 0) {
  for (std::size_t p = 0; p < part_files.size(); ++p) {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < part_files[p].field_count; ++i) {
      const RecordField& field = part_files[p].fields[i];
      const auto width = static_cast<std::size_t>(width_of(field.kind));
      if (field.kind == kind && field.line == line) return {p, offset, width};
      offset += width;
    }
  }
  return {};
}

// The bytes of one field as stored, without decoding anything else.
inline std::string_view stored_field(const StoredRecord& record, const FieldPlace& place) {
  return record.part(place.part).substr(place.offset, place.width);
}

// Whether every text field of the record holds only blanks or NULs.
bool stored_texts_are_blank(const StoredRecord& record);

// The whole cents of a stored record's nineteen amounts: the total charges
// first, then each line's insurance and own payment in line order (line k
// at 2k - 1 and 2k). A damaged one is 0.
using StoredCents = std::array<Cents, 1 + 2 * payment_line_count>;

// The whole cents of every amount, each rounded to the cent as a load
// rounds it, straight from the read buffer: what a pass that adds amounts
// up needs. False when one of them is damaged (damaged_amount.h).
bool decode_stored_cents(const StoredRecord& record, StoredCents& cents);

// The amounts as a load holds them, from their whole cents: the double
// nearest each (a load holds every amount at its cent, so it is that one).
void set_amounts(const StoredCents& cents, BillingFile& file);

// Both at once: the amounts of a stored record as a load holds them. False
// when one of them is damaged; the amounts are then not all set.
bool decode_stored_amounts(const StoredRecord& record, BillingFile& file);

// The texts of a stored record, each its full stored width, as a load gives
// them.
void decode_stored_texts(const StoredRecord& record, BillingFile& file);

}  // namespace claimpad
