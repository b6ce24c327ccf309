/*
 * Turns record numbers into byte offsets and moves whole records between a file and the strings
 * bound to it, by way of one buffer per table entry. Opening fills a free entry with an empty
 * layout; declaring fields fills the layout, and each transfer walks it to spread the buffer into
 * the strings or to build the buffer from them. The entry also holds the offset just after the
 * last successful transfer, which record number -1 stands for.
 */
#include "store/record_file.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "store/data_drive.h"
#include "store/file_system.h"

namespace claimpad {

namespace {

// Record numbers address at most 2^24 records: record number - 1 must fit
// in 24 bits.
constexpr double highest_record_number = 16777216.0;

}  // namespace

// Both references are kept, so the two objects must outlive this one: the destructor still closes
// handles through the file system.
RecordFiles::RecordFiles(FileSystem& files, const DataDrives& drives)
    : files_(files), drives_(drives) {}

RecordFiles::~RecordFiles() { close_file(0); }

void RecordFiles::open_random(int file_number, std::string_view name, int record_length,
                              Access access) {
  // Every writable file is opened for exclusive use: nothing else may share
  // the billing store while it can change.
  auto free_entry = std::find_if(table_.begin(), table_.end(),
                                 [](const RecordFile& file) { return file.file_number == 0; });
  // A full table is reported first, even when the number is also invalid or already open.
  if (free_entry == table_.end()) raise_error(10, ErrorSite::open_random);
  if (is_open(file_number)) raise_error(9, ErrorSite::open_random);
  // Number 0 means "every file" to close_file, and a record needs a byte.
  if (file_number < 1 || record_length < 1) raise_error(20, ErrorSite::open_random);

  // A reader makes nothing, not even a default drive folder.
  const bool reading = access == Access::shared_reading;
  const std::string path = reading ? drives_.path_of(name) : drives_.resolve(files_, name);
  const int handle = value_or_raise(
      reading ? files_.open_shared(path) : files_.open_exclusive(path), 21, ErrorSite::open_random);

  // The entry is filled only once the handle is there, so a failed open leaves it free.
  free_entry->file_number = file_number;
  free_entry->handle = handle;
  free_entry->record_length = record_length;
  free_entry->position = 0;
  free_entry->path = path;
  free_entry->layout.clear();
  free_entry->buffer.assign(static_cast<std::size_t>(record_length), '\0');
}

// Fields lie end to end from byte 0: widths 2, 8 and 20 get offsets 0, 2 and 10 and need a record
// of at least 30 bytes. Each call starts at 0 again and keeps earlier bindings, so a second call
// can lay other fields over the same bytes. When a field does not fit, those before it stay bound.
void RecordFiles::declare_fields(int file_number, std::span<const FieldBinding> fields) {
  RecordFile& file = open_file(file_number, ErrorSite::declare_fields);
  int offset = 0;
  for (const FieldBinding& field : fields) {
    if (field.width < 0 || offset + field.width > file.record_length) {
      raise_error(23, ErrorSite::declare_fields);
    }
    auto bound = std::find_if(file.layout.begin(), file.layout.end(),
                              [&](const Binding& b) { return b.field == field.field; });
    if (bound != file.layout.end()) {
      // A field bound again moves; its value is the caller's and stays.
      bound->offset = offset;
      bound->width = field.width;
    } else {
      // The pointer is kept until the file is closed, so the string must stay in place that long.
      file.layout.push_back(Binding{field.field, offset, field.width});
      field.field->assign(static_cast<std::size_t>(field.width), ' ');
    }
    offset += field.width;
  }
}

void RecordFiles::get_record(int file_number, double record_number) {
  RecordFile& file = open_file(file_number, ErrorSite::get_record);
  const long long offset = record_offset(file, record_number, ErrorSite::get_record);
  std::fill(file.buffer.begin(), file.buffer.end(), '\0');
  // Past the end of the file the buffer stays NUL: a short read is no error.
  raise_on_failure(files_.read_at(file.handle, file.buffer.data(), file.buffer.size(),
                                  static_cast<std::uint64_t>(offset))
                       .status,
                   21, ErrorSite::get_record);
  // Moves a whole record on even after a short read. A failed read raises earlier, leaving
  // position and fields as they were.
  file.position = offset + file.record_length;
  for (const Binding& b : file.layout) {
    b.field->assign(file.buffer, static_cast<std::size_t>(b.offset),
                    static_cast<std::size_t>(b.width));
  }
}

void RecordFiles::put_record(int file_number, double record_number) {
  RecordFile& file = open_file(file_number, ErrorSite::put_record);
  const long long offset = record_offset(file, record_number, ErrorSite::put_record);
  fill_buffer(file);
  const FileResult<std::size_t> written = files_.write_at(
      file.handle, file.buffer.data(), file.buffer.size(), static_cast<std::uint64_t>(offset));
  // The position has not moved yet, so a retry with -1 goes to the same place.
  if (!written.ok()) raise_write_error(ErrorSite::put_record, written.status);
  file.position = offset + file.record_length;
}

std::string_view RecordFiles::record_to_put(int file_number) {
  RecordFile& file = open_file(file_number, ErrorSite::put_record);
  fill_buffer(file);
  return file.buffer;
}

// Blanks go in first, so bytes that no field covers are written as blanks too. Where fields
// overlap, the one bound later overwrites the earlier, but only with the bytes its value has.
void RecordFiles::fill_buffer(RecordFile& file) {
  std::fill(file.buffer.begin(), file.buffer.end(), ' ');
  for (const Binding& b : file.layout) {
    const std::size_t count = std::min(b.field->size(), static_cast<std::size_t>(b.width));
    std::memcpy(file.buffer.data() + b.offset, b.field->data(), count);
  }
}

double RecordFiles::file_length(int file_number) {
  RecordFile& file = open_file(file_number, ErrorSite::file_length);
  return static_cast<double>(value_or_raise(files_.length(file.handle), 21, ErrorSite::file_length));
}

void RecordFiles::sync_file(int file_number) {
  RecordFile& file = open_file(file_number, ErrorSite::sync_file);
  raise_on_failure(files_.sync(file.handle), 21, ErrorSite::sync_file);
}

void RecordFiles::close_file(int file_number) {
  for (RecordFile& file : table_) {
    if (file.file_number == 0) continue;
    if (file_number != 0 && file.file_number != file_number) continue;
    files_.close(file.handle);
    // Frees the entry and drops its pointers to the caller's strings; views of its buffer and
    // references to its path end here.
    file = RecordFile{};
  }
}

int RecordFiles::handle_of(int file_number) {
  return open_file(file_number, ErrorSite::file_length).handle;
}

const std::string& RecordFiles::path_of(int file_number) {
  return open_file(file_number, ErrorSite::file_length).path;
}

// For -1 this gives the current position without moving it.
long long RecordFiles::offset_of(int file_number, double record_number) {
  RecordFile& file = open_file(file_number, ErrorSite::put_record);
  return record_offset(file, record_number, ErrorSite::put_record);
}

bool RecordFiles::exists(std::string_view name) const {
  return files_.exists(drives_.path_of(name));
}

bool RecordFiles::is_open(int file_number) const {
  // Free entries carry 0, so without this test 0 would count as open.
  if (file_number == 0) return false;
  return std::any_of(table_.begin(), table_.end(),
                     [&](const RecordFile& file) { return file.file_number == file_number; });
}

RecordFiles::RecordFile& RecordFiles::open_file(int file_number, ErrorSite site) {
  if (file_number != 0) {
    for (RecordFile& file : table_) {
      if (file.file_number == file_number) return file;
    }
  }
  raise_error(22, site);
}

long long RecordFiles::record_offset(const RecordFile& file, double record_number,
                                     ErrorSite site) const {
  const double rounded = round_half_even(record_number);
  // Beyond the 32-bit range (or not a number at all) the conversion to an
  // integer itself fails, before any check of the record number.
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) floating_point_failure();
  // Must come before the range check, which would refuse -1 with error 11.
  if (rounded == -1) return file.position;
  if (rounded < 1 || rounded > highest_record_number) raise_error(11, site);
  // Widened before multiplying, as the offset can pass 32 bits: record 16777216 of 256-byte
  // records begins at 4294967040.
  return (static_cast<long long>(rounded) - 1) * file.record_length;
}

double round_half_even(double value) {
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(value);
  std::fesetround(saved);
  return rounded;
}

std::string encode_double(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  std::string text(8, '\0');
  // Shifting makes the byte order independent of the machine: 1.0 becomes six zero bytes, then F0
  // and 3F.
  for (int i = 0; i < 8; ++i) text[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  return text;
}

double decode_double(std::string_view text) {
  if (text.size() < 8) raise_error(20, ErrorSite::decode_double);
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) {
    // Without the step through unsigned char, a byte from 80 up could be sign-extended and set all
    // the higher bits.
    bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
  }
  return std::bit_cast<double>(bits);
}

}  // namespace claimpad
