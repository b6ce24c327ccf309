/*
 * Sets up a store in a temporary folder and gives tests both the expected bytes and the means to
 * shape the real ones. Tests write through the store with append, or straight to the part files
 * with write and set_length, then compare what is on disk with sample_records, cleared_records or
 * an all_bytes snapshot. The sample file and its records are two separate spellings of the same
 * data, so a change to one needs the same change in the other.
 */
#include "support/store_fixture.h"

#include <unistd.h>

#include <fstream>

namespace claimpad::testing {

using namespace std::string_literals;

namespace {

const std::string zero = std::string(8, '\0');
// The s suffix keeps the zero bytes; a plain literal would end at the first one.
const std::string d100 = "\x00\x00\x00\x00\x00\x00\x59\x40"s;      // 100
// Charges are set from a float, and widening it leaves the low bytes zero; the double 1234.56 has
// other bytes.
const std::string d1234_56 = "\x00\x00\x00\x80\x3D\x4A\x93\x40"s;  // 1234.56f
const std::string d25 = "\x00\x00\x00\x00\x00\x00\x39\x40"s;       // 25
const std::string d_minus_2 = "\x00\x00\x00\x00\x00\x00\x00\xC0"s; // -2

}  // namespace

std::string pad(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

BillingFile sample_file() {
  BillingFile file;
  clear_billing_file(file);
  file.date = "01/02/93";
  file.patient = "SMITH";
  file.reason = "CHECK-UP AND X-RAY OF CHEST";  // 27: cut at 20
  file.provider = "DR. JONES";
  file.total_charges = 1234.56f;
  file.account_number = "AC-778";
  file.line(1) = {"01/15/93", "123", 100, 25};
  file.line(3) = {"02/01/93", "4567", 0, -2};
  file.line(9) = {"12/31/93", "CHK12345X", 25, 100};
  return file;
}

std::array<std::string, 6> sample_records() {
  const std::string blank_line = pad("", 10) + zero + zero;
  return {
      pad("01/02/93", 9) + pad("SMITH", 10) + "CHECK-UP AND X-RAY O" + pad("DR. JONES", 20) +
          d1234_56 + pad("01/15/93", 10) + d100 + d25,
      blank_line + pad("02/01/93", 10) + zero + d_minus_2 + blank_line,
      blank_line + blank_line + blank_line,
      blank_line + pad("12/31/93", 10) + d25 + d100,
      pad("123", 8) + pad("", 8) + pad("4567", 8) + pad("", 40) + "CHK12345",
      pad("AC-778", 15),
  };
}

std::array<std::string, 6> cleared_records() {
  const std::string blank_line = pad("", 10) + zero + zero;
  return {pad("", 59) + zero + blank_line,
          blank_line + blank_line + blank_line,
          blank_line + blank_line + blank_line,
          blank_line + blank_line,
          pad("", 72),
          pad("", 15)};
}

StoreBytes all_bytes(const std::filesystem::path& folder) {
  StoreBytes out;
  for (int part = 0; part < 6; ++part) out[part] = read_file_bytes(folder / part_names[part]);
  return out;
}

StoreTest::~StoreTest() {
  // Done before the folder goes, as the members are destroyed only after this body.
  files.close_file(0);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

std::string StoreTest::bytes(int part) const {
  return read_file_bytes(folder / part_names[part - 1]);
}

// Counts `k` from 1: record(2, 3) starts at byte 2 * 78 = 156. A part that ends inside the record
// gives a shorter text, and one that ends before its start makes substr throw.
std::string StoreTest::record(int part, int k) const {
  const std::size_t length = record_lengths[part - 1];
  return bytes(part).substr((k - 1) * length, length);
}

void StoreTest::write(int part, const std::string& content) const {
  write_file_bytes(folder / part_names[part - 1], content);
}

void StoreTest::set_length(int part, off_t length) const {
  // Opening to append creates a missing part and leaves an existing one as it is; truncate fails
  // on a missing file. Growing a part fills it with zero bytes.
  std::ofstream(folder / part_names[part - 1], std::ios::binary | std::ios::app).close();
  ASSERT_EQ(::truncate((folder / part_names[part - 1]).c_str(), length), 0);
}

// set_records(2, 5) makes PART11 2 * 93 + 5 = 191 bytes long and PART22 2 * 78 = 156.
void StoreTest::set_records(std::uint64_t records, off_t extra_on_first) const {
  for (int part = 1; part <= 6; ++part) {
    set_length(part, static_cast<off_t>(records) * record_lengths[part - 1] +
                         (part == 1 ? extra_on_first : 0));
  }
}

int StoreTest::open_and_count() {
  store.open("C:");
  return store.count_billing_files();
}

// Opens and counts anew each time, since the store needs the present count to place the new file
// after the last.
void StoreTest::append(BillingFile file) {
  const int count = open_and_count();
  store.append_billing_file(file, count);
}

void StoreTest::append_numbered(int count) {
  for (int n = 1; n <= count; ++n) {
    BillingFile file = sample_file();
    file.patient = "P" + std::to_string(n);
    append(file);
  }
}

bool StoreTest::store_closed() const {
  for (int n = 1; n <= 6; ++n) {
    if (files.is_open(n)) return false;
  }
  return true;
}

// The order is the point: the journal and its folder entry are synced before any part changes, and
// it is removed only once all parts are synced, so a broken write still has its old bytes on disk.
std::vector<std::string> StoreTest::write_log() const {
  const std::string folder_name = folder.filename().string();
  std::vector<std::string> expected = {"create PARTS.JNL", "write PARTS.JNL", "sync PARTS.JNL",
                                       "close PARTS.JNL", "sync folder " + folder_name};
  for (const char* name : part_names) expected.push_back("write "s + name);
  for (const char* name : part_names) expected.push_back("sync "s + name);
  expected.push_back("remove PARTS.JNL");
  expected.push_back("sync folder " + folder_name);
  for (const char* name : part_names) expected.push_back("close "s + name);
  return expected;
}

}  // namespace claimpad::testing
