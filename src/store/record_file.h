// Files of fixed-length records, read and written one whole record at a time
// at a 1-based record number, each record cut into text fields by a layout.
//
// The file table holds up to 20 open files, known by the numbers the caller
// gives. A field is a caller-owned std::string bound to an offset and width;
// a read sets it to exactly its width (NUL bytes past the end of the file), a
// write pads it with blanks or cuts it at the width. Records are not cached:
// every put_record goes to the file at once. Every failure is a RunTimeError.
#pragma once

#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.h"

namespace claimpad {

class FileSystem;
class DataDrives;

struct FieldBinding {
  int width;
  std::string* field;
};

class RecordFiles {
 public:
  static constexpr int table_size = 20;

  RecordFiles(FileSystem& files, const DataDrives& drives);
  ~RecordFiles();
  RecordFiles(const RecordFiles&) = delete;
  RecordFiles& operator=(const RecordFiles&) = delete;

  // How a file is opened. exclusive_access: no other process may open the
  // file while it is open; a missing file is created empty. shared_reading:
  // the file must exist and is opened for reading only, shared with other
  // readers; a record write on it is refused by the system (21).
  enum class Access { exclusive_access, shared_reading };
  void open_random(int file_number, std::string_view name, int record_length, Access access);
  void declare_fields(int file_number, std::span<const FieldBinding> fields);
  void declare_fields(int file_number, std::initializer_list<FieldBinding> fields) {
    declare_fields(file_number, std::span<const FieldBinding>(fields.begin(), fields.size()));
  }
  void get_record(int file_number, double record_number);
  void put_record(int file_number, double record_number);
  // The bytes put_record writes now: the record built from the fields.
  // Valid until the next transfer on the file.
  std::string_view record_to_put(int file_number);
  double file_length(int file_number);
  // Makes every record written so far durable (RunTimeError 21 on failure).
  void sync_file(int file_number);
  // 0 closes every open file; an unopened number does nothing.
  void close_file(int file_number);
  bool is_open(int file_number) const;

  // For work on the raw bytes around the records (the store's journal):
  // the file system, an open file's handle and path in it (22 when it is
  // not open), and the byte offset of a record number, checked as a
  // transfer checks it (11, or the floating-point failure).
  FileSystem& file_system() const { return files_; }
  int handle_of(int file_number);
  const std::string& path_of(int file_number);
  long long offset_of(int file_number, double record_number);
  // Whether a name (as open_random takes it) is taken on its drive.
  bool exists(std::string_view name) const;

 private:
  struct Binding {
    std::string* field;
    int offset;
    int width;
  };
  // The bindings of one file's fields, in record order.
  using FieldLayout = std::vector<Binding>;
  // One entry of the file table: an open file of fixed-length records.
  struct RecordFile {
    int file_number = 0;  // 0: the entry is free
    int handle = -1;
    int record_length = 0;
    long long position = 0;
    std::string path;  // as the system knows it, for a failure's cause
    FieldLayout layout;
    std::string buffer;
  };
  RecordFile& open_file(int file_number, ErrorSite site);
  // Builds the record to write in the file's buffer from its fields.
  static void fill_buffer(RecordFile& file);
  long long record_offset(const RecordFile& file, double record_number, ErrorSite site) const;

  FileSystem& files_;
  const DataDrives& drives_;
  std::array<RecordFile, table_size> table_{};
};

// The whole number that a record number or a count stands for: the nearest,
// halves to the even neighbour, whatever rounding mode someone else may have
// left behind.
double round_half_even(double value);

// An amount as 8 bytes: the IEEE 754 double, least significant byte first.
std::string encode_double(double value);
// RunTimeError 20 for a text shorter than 8 bytes; further bytes are ignored.
double decode_double(std::string_view text);

}  // namespace claimpad
