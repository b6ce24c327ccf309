// Fixed-record files: the file table, layouts, record transfers at rounded
// record numbers, the failures, and the 8-byte amounts.

#include "store/record_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "core/failure.h"
#include "store/data_drive.h"
#include "store/file_system.h"
#include "support/failures.h"
#include "support/faulty_file_system.h"
#include "support/temporary_folder.h"

namespace claimpad {
namespace {

using namespace std::string_literals;
using testing::failure_of;

// Drive A is a fresh temporary folder.
class RecordFileTest : public ::testing::Test {
 protected:
  // Number 0 closes all open files at once, and this comes first so that nothing in the folder is
  // still open when the folder goes. The overload with an error code keeps a failed removal from
  // throwing out of a destructor.
  ~RecordFileTest() override {
    files.close_file(0);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // Reads the file by its path, past the file table. Tests call it while the file is still open,
  // so a record must have reached the file by the time put_record returns, not wait in a buffer
  // for the close.
  std::string bytes(const std::string& name) const {
    return testing::read_file_bytes(folder / name);
  }
  void write(const std::string& name, const std::string& content) const {
    testing::write_file_bytes(folder / name, content);
  }

  // The order of these members matters, since they are initialized from top to bottom: drives
  // reads folder, and files is built from file_system and drives. Destruction runs the other way,
  // so files goes before what it was built from.
  std::filesystem::path folder = testing::make_temporary_folder("record");
  // The switches of this object are set after files was built on it and still take effect, so a
  // test can open a file normally and then make a later call fail.
  testing::FaultyFileSystem file_system;
  DataDrives drives{{folder.string(), std::nullopt, std::nullopt}};
  RecordFiles files{file_system, drives};
};

TEST_F(RecordFileTest, OpenCreatesAMissingFileEmptyAndOwnerOnly) {
  files.open_random(1, "A:NEW.DAT", 10, RecordFiles::Access::exclusive_access);
  EXPECT_TRUE(files.is_open(1));
  EXPECT_EQ(files.file_length(1), 0);
  struct stat status;
  ASSERT_EQ(::stat((folder / "NEW.DAT").c_str(), &status), 0);
  // The mask keeps the nine permission bits and drops the file type, which st_mode holds too.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(RecordFileTest, OpenKeepsAnExistingFile) {
  write("OLD.DAT", "abcdefghij");
  files.open_random(3, "A:OLD.DAT", 5, RecordFiles::Access::exclusive_access);
  // The length is in bytes, not records: two records of 5 give 10.
  EXPECT_EQ(files.file_length(3), 10);
  EXPECT_EQ(bytes("OLD.DAT"), "abcdefghij");
}

// A file of the table that is a link is refused like a file that cannot be
// opened: an existing target is not written, a missing one is not made.
TEST_F(RecordFileTest, OpenRefusesALinkAndMakesNothingWhereItPoints) {
  // L1 points to a file that does not exist and L2 to one that does. An open that followed L1
  // would create real/T1, so the absence of T1 is checked as well as the failure number.
  std::filesystem::create_directory(folder / "real");
  std::filesystem::create_symlink(folder / "real" / "T1", folder / "L1");
  EXPECT_EQ(failure_of([&] { files.open_random(1, "A:L1", 4, RecordFiles::Access::exclusive_access); }, ErrorSite::open_random), 21);
  EXPECT_FALSE(std::filesystem::exists(folder / "real" / "T1"));
  write("real/T2", "abcd");
  std::filesystem::create_symlink(folder / "real" / "T2", folder / "L2");
  EXPECT_EQ(failure_of([&] { files.open_random(2, "A:L2", 4, RecordFiles::Access::exclusive_access); }, ErrorSite::open_random), 21);
  // Shared reading could not harm the target, but the link is refused in this mode too.
  EXPECT_EQ(failure_of([&] { files.open_random(2, "A:L2", 4, RecordFiles::Access::shared_reading); },
                       ErrorSite::open_random),
            21);
  EXPECT_FALSE(files.is_open(1));
  EXPECT_FALSE(files.is_open(2));
  EXPECT_EQ(bytes("real/T2"), "abcd");
}

// The limit is on how many files are open, not on how high a number may be: 21 is refused with 10
// while twenty are open and accepted once number 7 is closed.
TEST_F(RecordFileTest, FileTableHoldsTwentyFiles) {
  for (int n = 1; n <= 20; ++n) files.open_random(n, "A:F" + std::to_string(n), 4, RecordFiles::Access::exclusive_access);
  // The full table is checked before the number, so a number already open
  // is also refused as a full table.
  EXPECT_EQ(failure_of([&] { files.open_random(21, "A:F21", 4, RecordFiles::Access::exclusive_access); }, ErrorSite::open_random), 10);
  EXPECT_EQ(failure_of([&] { files.open_random(5, "A:F21", 4, RecordFiles::Access::exclusive_access); }, ErrorSite::open_random), 10);
  files.close_file(7);
  EXPECT_FALSE(files.is_open(7));
  // With a place free again, the check of the number is reached: 5 is still open, hence 9 instead
  // of 10. The refused open must not use up the free place, or the open of 21 below would fail.
  EXPECT_EQ(failure_of([&] { files.open_random(5, "A:F21", 4, RecordFiles::Access::exclusive_access); }, ErrorSite::open_random), 9);
  files.open_random(21, "A:F21", 4, RecordFiles::Access::exclusive_access);
  EXPECT_TRUE(files.is_open(21));
}

TEST_F(RecordFileTest, OpenThatTheFileSystemRefusesIs21) {
  // Two ways for the open itself to fail: the name is a folder, or the folder it should lie in is
  // missing. Neither may leave number 1 marked as open.
  std::filesystem::create_directory(folder / "DIR");
  EXPECT_EQ(failure_of([&] { files.open_random(1, "A:DIR", 4, RecordFiles::Access::exclusive_access); }, ErrorSite::open_random), 21);
  EXPECT_EQ(failure_of([&] { files.open_random(1, "A:NO/SUCH", 4, RecordFiles::Access::exclusive_access); }, ErrorSite::open_random),
            21);
  EXPECT_FALSE(files.is_open(1));
}

TEST_F(RecordFileTest, AFileOpenElsewhereIsRefusedUntilItIsClosed) {
  files.open_random(1, "A:SHARED.DAT", 4, RecordFiles::Access::exclusive_access);
  // Both tables live in one process, so the refusal has to work between two opens of the same
  // process. Locks that belong to a process as a whole, such as the classic POSIX fcntl locks,
  // would let the second open through.
  RecordFiles second_copy(posix_file_system(), drives);
  EXPECT_EQ(failure_of([&] { second_copy.open_random(1, "A:SHARED.DAT", 4, RecordFiles::Access::exclusive_access); },
                       ErrorSite::open_random),
            21);
  files.close_file(1);
  second_copy.open_random(1, "A:SHARED.DAT", 4, RecordFiles::Access::exclusive_access);
  EXPECT_TRUE(second_copy.is_open(1));
}

TEST_F(RecordFileTest, OperationsOnAFileNotOpenAre22) {
  std::string field;
  // Another file is open, so the failures below come from the number asked for and not from an
  // empty table. Number 0 is refused here as well; it means all files only to close_file.
  files.open_random(2, "A:X", 4, RecordFiles::Access::exclusive_access);
  const struct {
    ErrorSite site;
    std::function<void()> action;
  } cases[] = {
      {ErrorSite::declare_fields, [&] { files.declare_fields(1, {{4, &field}}); }},
      {ErrorSite::get_record, [&] { files.get_record(1, 1); }},
      {ErrorSite::put_record, [&] { files.put_record(1, 1); }},
      {ErrorSite::file_length, [&] { files.file_length(1); }},
      {ErrorSite::sync_file, [&] { files.sync_file(1); }},
      {ErrorSite::get_record, [&] { files.get_record(0, 1); }},
  };
  for (const auto& c : cases) EXPECT_EQ(failure_of(c.action, c.site), 22);
}

TEST_F(RecordFileTest, DeclareSetsNewFieldsToBlanksAndRebindsWithoutTouchingTheValue) {
  files.open_random(1, "A:L", 10, RecordFiles::Access::exclusive_access);
  std::string a = "old", b = "kept";
  files.declare_fields(1, {{3, &a}});
  EXPECT_EQ(a, "   ");
  a = "XYZ";
  // The second layout replaces the first instead of adding to it. Since a was already bound, it
  // keeps XYZ, while b is new and becomes four blanks. The record is then 1234 followed by XYZ
  // padded to six bytes.
  files.declare_fields(1, {{4, &b}, {6, &a}});  // a moves to offset 4, width 6
  EXPECT_EQ(a, "XYZ");
  EXPECT_EQ(b, "    ");
  b = "1234";
  files.put_record(1, 1);
  EXPECT_EQ(bytes("L"), "1234XYZ   ");
}

// The eight widths add up to 9+10+20+20+8+10+8+8 = 93, exactly the record length, and must be
// accepted. One more byte makes 94 and fails, so the limit is tested from both sides.
TEST_F(RecordFileTest, LayoutWiderThanTheRecordIs23) {
  files.open_random(1, "A:L", 93, RecordFiles::Access::exclusive_access);
  std::string f[9];
  files.declare_fields(1, {{9, &f[0]}, {10, &f[1]}, {20, &f[2]}, {20, &f[3]},
                           {8, &f[4]}, {10, &f[5]}, {8, &f[6]}, {8, &f[7]}});
  // Closing and opening again drops the layout, so the failing declaration starts from the same
  // state as the one that passed.
  files.close_file(1);
  files.open_random(1, "A:L", 93, RecordFiles::Access::exclusive_access);
  EXPECT_EQ(failure_of([&] {
              files.declare_fields(1, {{9, &f[0]}, {10, &f[1]}, {20, &f[2]}, {20, &f[3]},
                                       {8, &f[4]}, {10, &f[5]}, {8, &f[6]}, {8, &f[7]},
                                       {1, &f[8]}});
            }, ErrorSite::declare_fields),
            23);
}

TEST_F(RecordFileTest, GetRecordFillsWithNulPastTheEnd) {
  write("R", "ABCDEFG");  // one record of 5 and a part of the second
  files.open_random(1, "A:R", 5, RecordFiles::Access::exclusive_access);
  std::string first, second;
  files.declare_fields(1, {{2, &first}, {3, &second}});
  files.get_record(1, 1);
  EXPECT_EQ(first, "AB");
  EXPECT_EQ(second, "CDE");
  // Record 2 starts at byte 5, where only FG is left. The first field gets both bytes and the
  // second, wholly past the end, gets NULs; a partial record is no failure.
  files.get_record(1, 2);
  EXPECT_EQ(first, "FG");
  EXPECT_EQ(second, "\0\0\0"s);
  // Record 9 would start at byte 40, far past the end of the file, and still reads as NULs without
  // a failure.
  files.get_record(1, 9);
  EXPECT_EQ(first, "\0\0"s);
  EXPECT_EQ(second, "\0\0\0"s);
  EXPECT_EQ(bytes("R"), "ABCDEFG");  // reading never extends the file
}

TEST_F(RecordFileTest, EmptyFileReadsAsNulFieldsAndZeroAmounts) {
  files.open_random(1, "A:E", 93, RecordFiles::Access::exclusive_access);
  std::string text, amount;
  files.declare_fields(1, {{9, &text}, {8, &amount}});
  files.get_record(1, 1);
  EXPECT_EQ(text, std::string(9, '\0'));
  // Eight NUL bytes are the encoding of 0.0, so an amount read from a record that was never
  // written counts as zero.
  EXPECT_EQ(decode_double(amount), 0.0);
}

// One record shows three cases: a is shorter than its field and gets blanks, b is one character
// too long and loses its 9, and a field never assigned goes out as the blanks its declaration gave
// it.
TEST_F(RecordFileTest, PutRecordPadsCutsAndBlanksUncoveredBytes) {
  files.open_random(1, "A:P", 20, RecordFiles::Access::exclusive_access);
  std::string a, b, never_assigned;
  files.declare_fields(1, {{5, &a}, {8, &b}, {3, &never_assigned}});
  a = "AB";
  b = "123456789";
  files.put_record(1, 1);
  // 5 + 8 + 3 bytes of fields, then 4 bytes no field covers.
  EXPECT_EQ(bytes("P"), "AB   12345678       ");
  EXPECT_EQ(b, "123456789");  // the value itself is not cut
}

TEST_F(RecordFileTest, FieldValuesCarryNulAndHighBytes) {
  files.open_random(1, "A:N", 4, RecordFiles::Access::exclusive_access);
  std::string f;
  files.declare_fields(1, {{4, &f}});
  f = "\0\xC9\xCD\0"s;
  files.put_record(1, 1);
  // Emptied first, so that the value compared below can only have come from the file.
  f.clear();
  files.get_record(1, 1);
  EXPECT_EQ(f, "\0\xC9\xCD\0"s);
}

// With records of one byte, the file length after a write is the number of the record written.
// Halves go to the even neighbour: 2.5 to 2, 3.5 to 4, and 16777216.5 down to 16777216, which
// keeps it in range.
TEST_F(RecordFileTest, RecordNumbersRoundHalvesToEven) {
  files.open_random(1, "A:N", 1, RecordFiles::Access::exclusive_access);
  std::string f;
  files.declare_fields(1, {{1, &f}});
  const struct {
    double number;
    long long record;
  } cases[] = {{1, 1}, {2.5, 2}, {3.5, 4}, {1.4999, 1}, {4.5000001, 5}, {0.5000001, 1},
               {16777216, 16777216}, {16777216.5, 16777216}};
  // The file is cut to nothing before each case, because a write never shortens it: after 3.5
  // wrote record 4, the case 1.4999 would still measure 4 instead of 1.
  for (const auto& c : cases) {
    ::truncate((folder / "N").c_str(), 0);
    f = "x";
    files.put_record(1, c.number);
    EXPECT_EQ(files.file_length(1), c.record) << "record number " << c.number;
  }
}

TEST_F(RecordFileTest, RecordNumbersOutOfRangeAre11) {
  files.open_random(1, "A:N", 1, RecordFiles::Access::exclusive_access);
  std::string f;
  files.declare_fields(1, {{1, &f}});
  // The range is checked after rounding: 0.5 and -0.5 become 0, -1.5 becomes -2, and 16777216.6
  // becomes 16777217, one past the last record. The value 2147483647.4 rounds to 2147483647, which
  // still fits 32 bits and so gives 11. -1 is left out because it has a meaning of its own.
  for (double number : {0.0, 0.5, -0.5, -1.5, -2.0, -3.0, 16777217.0, 16777216.6,
                        2147483647.0, -2147483648.0, 2147483647.4}) {
    EXPECT_EQ(failure_of([&] { files.put_record(1, number); }, ErrorSite::put_record), 11)
        << number;
    EXPECT_EQ(failure_of([&] { files.get_record(1, number); }, ErrorSite::get_record), 11)
        << number;
  }
  // No refused write may have put a byte into the file.
  EXPECT_EQ(files.file_length(1), 0);
}

TEST_F(RecordFileTest, RecordNumbersBeyondThirtyTwoBitsAreTheFloatingPointFailure) {
  files.open_random(1, "A:N", 1, RecordFiles::Access::exclusive_access);
  std::string f;
  files.declare_fields(1, {{1, &f}});
  const double inf = std::numeric_limits<double>::infinity();
  // The border also applies to the rounded value: 2147483647.5 goes to the even 2147483648, and
  // -2147483648.6 to -2147483649, both just outside 32 signed bits. Infinities and NaN have no
  // integer value at all. This failure is a type of its own, not a run-time error number.
  for (double number : {2147483647.5, 2147483648.0, -2147483649.0, -2147483648.6, 1e300, inf,
                        -inf, std::nan("")}) {
    EXPECT_THROW(files.put_record(1, number), FloatingPointFailure) << number;
    EXPECT_THROW(files.get_record(1, number), FloatingPointFailure) << number;
  }
}

TEST_F(RecordFileTest, MinusOneContinuesBehindTheLastTransfer) {
  files.open_random(1, "A:S", 3, RecordFiles::Access::exclusive_access);
  std::string f;
  files.declare_fields(1, {{3, &f}});
  f = "one";
  files.put_record(1, -1);  // position 0 after open: record 1
  f = "two";
  files.put_record(1, -1);
  f = "six";
  // Records 3 to 5 are skipped, which leaves a gap in the file; the position now stands behind
  // record 6.
  files.put_record(1, 6);
  EXPECT_EQ(bytes("S").substr(0, 6), "onetwo");
  files.get_record(1, 1);
  files.get_record(1, -1);
  EXPECT_EQ(f, "two");
  files.get_record(1, 5);
  // -1.4 rounds to -1, so it means the next record too: after record 5 that is record 6.
  files.get_record(1, -1.4);
  EXPECT_EQ(f, "six");
  // The file ends at byte 18, yet this read moves the position from 18 to 21. The write below
  // therefore lands in record 8, bytes 21 to 23, and the file becomes 24 bytes long.
  files.get_record(1, 7);  // a read beyond the end still moves on a whole record
  EXPECT_EQ(f, "\0\0\0"s);
  files.file_length(1);  // leaves the position alone
  f = "new";
  files.put_record(1, -1);
  EXPECT_EQ(files.file_length(1), 24);
  EXPECT_EQ(bytes("S").substr(21), "new");
}

TEST_F(RecordFileTest, EachOpenStartsAtRecordOneWithAnEmptyLayout) {
  files.open_random(1, "A:S", 3, RecordFiles::Access::exclusive_access);
  std::string f;
  files.declare_fields(1, {{3, &f}});
  f = "abc";
  // Only record 2 is written, so record 1 is still a gap that the write after the second open can
  // fill.
  files.put_record(1, 2);
  files.close_file(1);
  EXPECT_EQ(f, "abc");  // fields keep their values after the close
  files.open_random(1, "A:S", 3, RecordFiles::Access::exclusive_access);
  // Had the position outlived the close, this would write record 3. Had the layout outlived it,
  // record 1 would hold abc.
  files.put_record(1, -1);  // no field bound: a record of blanks at record 1
  EXPECT_EQ(bytes("S"), "   abc");
}

TEST_F(RecordFileTest, WritingBeyondTheEndExtendsTheFile) {
  write("G", std::string(93, 'x'));
  files.open_random(1, "A:G", 93, RecordFiles::Access::exclusive_access);
  std::string f;
  files.declare_fields(1, {{93, &f}});
  f = std::string(93, 'z');
  // The file holds one record, so record 2 is skipped: record 3 covers bytes 186 to 278, and the
  // length becomes 3 * 93 = 279.
  files.put_record(1, 3);
  EXPECT_EQ(files.file_length(1), 279);
  EXPECT_EQ(bytes("G").substr(186), std::string(93, 'z'));
}

TEST_F(RecordFileTest, CloseOfANumberNotOpenDoesNothing) {
  files.close_file(0);
  files.close_file(4);
  files.open_random(1, "A:C1", 2, RecordFiles::Access::exclusive_access);
  files.open_random(2, "A:C2", 2, RecordFiles::Access::exclusive_access);
  files.close_file(4);
  EXPECT_TRUE(files.is_open(1));
  EXPECT_TRUE(files.is_open(2));
  files.close_file(0);
  EXPECT_FALSE(files.is_open(1));
  EXPECT_FALSE(files.is_open(2));
  // The locks went with the close.
  RecordFiles second_copy(posix_file_system(), drives);
  // An exclusive open from a second table succeeds only if the first one has let go of the file,
  // so these two calls need no further check.
  second_copy.open_random(1, "A:C1", 2, RecordFiles::Access::exclusive_access);
  second_copy.open_random(2, "A:C2", 2, RecordFiles::Access::exclusive_access);
}

TEST_F(RecordFileTest, ClosingTheFileTableClosesEveryFile) {
  {
    // The inner block ends the life of this table without any close_file, so only its destructor
    // can free the file for the open below.
    RecordFiles scoped(posix_file_system(), drives);
    scoped.open_random(1, "A:D", 2, RecordFiles::Access::exclusive_access);
  }
  files.open_random(1, "A:D", 2, RecordFiles::Access::exclusive_access);  // the destructor released it
  EXPECT_TRUE(files.is_open(1));
}

TEST_F(RecordFileTest, FileSystemFaults) {
  files.open_random(1, "A:F", 4, RecordFiles::Access::exclusive_access);
  std::string f;
  files.declare_fields(1, {{4, &f}});
  f = "abcd";

  file_system.room = 3;  // a full disk: the record comes up short
  // Three of the four bytes are written before the room runs out. A short write gives 12, unlike
  // the refused write further down, which gives 21, and the part that was written stays: abc is
  // still in the file afterwards.
  EXPECT_EQ(failure_of([&] { files.put_record(1, 1); }, ErrorSite::put_record), 12);
  file_system.room = 0;
  EXPECT_EQ(failure_of([&] { files.put_record(1, 2); }, ErrorSite::put_record), 12);
  EXPECT_EQ(bytes("F"), "abc");
  file_system.room = -1;

  file_system.fail_writes = true;
  EXPECT_EQ(failure_of([&] { files.put_record(1, 1); }, ErrorSite::put_record), 21);
  file_system.fail_writes = false;

  file_system.fail_reads = true;
  EXPECT_EQ(failure_of([&] { files.get_record(1, 1); }, ErrorSite::get_record), 21);
  file_system.fail_reads = false;

  file_system.fail_syncs = true;
  EXPECT_EQ(failure_of([&] { files.sync_file(1); }, ErrorSite::sync_file), 21);
}

// The bytes are those of the IEEE double, lowest first: 100 is 0x4059000000000000, so 59 40 stand
// at the end. The single 1234.56f is widened exactly, and its nearest value is 1234.56005859375,
// not 1234.56.
TEST(EncodeDoubleTest, AmountsAreEightBytesLeastSignificantFirst) {
  const struct {
    double value;
    std::string bytes;
  } cases[] = {
      {100, "\x00\x00\x00\x00\x00\x00\x59\x40"s},
      {1234.56f, "\x00\x00\x00\x80\x3D\x4A\x93\x40"s},
      {0, std::string(8, '\0')},
      {-2, "\x00\x00\x00\x00\x00\x00\x00\xC0"s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode_double(c.value), c.bytes) << c.value;
    EXPECT_EQ(decode_double(c.bytes), c.value) << c.value;
  }
  EXPECT_EQ(static_cast<double>(1234.56f), 1234.56005859375);
}

TEST(EncodeDoubleTest, DecodingTheEncodingGivesEverySingleBack) {
  // The edges of single precision: both zeros, the largest and lowest values, the smallest normal
  // one and the smallest subnormal one.
  const float cases[] = {0.0f,       -0.0f,     1.0f,        0.1f,        -999999.9375f,
                         999999.99f, 3.0e38f,   -3.0e38f,    1.0e-45f,    1.17549435e-38f,
                         std::numeric_limits<float>::max(),  std::numeric_limits<float>::lowest(),
                         std::numeric_limits<float>::denorm_min(), 12345.678f};
  for (float value : cases) {
    const double back = decode_double(encode_double(value));
    EXPECT_EQ(back, static_cast<double>(value)) << value;
    // -0.0 and 0.0 compare equal, so the check above would not notice a lost sign.
    EXPECT_EQ(std::signbit(back), std::signbit(value)) << value;
  }
}

// A sweep across the whole single-precision range, every sign and exponent
// and a spread of mantissas, NaNs and infinities included: the stored double
// is the exact widening, and it comes back bit for bit.
TEST(EncodeDoubleTest, EverySingleSurvivesTheRoundTripBitForBit) {
  int checked = 0;
  // The counter has 64 bits because a 32-bit one would wrap around and never pass 0xFFFFFFFF. A
  // step of 4093 gives 1,049,345 values, about two thousand for each pairing of sign and exponent.
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 4093) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    const double wide = value;
    const std::string text = encode_double(value);
    ASSERT_EQ(text.size(), 8u);
    const double back = decode_double(text);
    // Compared as bits, since a NaN is unequal even to itself and -0.0 equals 0.0.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(wide))
        << std::hex << bits;
    // NaNs are left out of this comparison of values, which they would always fail; their bits
    // were compared above.
    if (!std::isnan(value)) {
      ASSERT_EQ(static_cast<float>(back), value) << std::hex << bits;
    }
    ++checked;
  }
  EXPECT_GT(checked, 1000000);
}

TEST(EncodeDoubleTest, DecodeReadsTheFirstEightBytesAndNeedsAllOfThem) {
  // Bytes after the eighth are ignored, so zz does not change the 100. The escape before it ends
  // by itself, because z is not a hexadecimal digit.
  EXPECT_EQ(decode_double("\x00\x00\x00\x00\x00\x00\x59\x40zz"s), 100);
  // Too few bytes are a failure and are not filled up with NULs; 7 is the longest length that must
  // be refused.
  for (std::size_t length : {0u, 1u, 7u}) {
    EXPECT_EQ(failure_of([&] { decode_double(std::string(length, '\0')); },
                         ErrorSite::decode_double),
              20)
        << length;
  }
}

}  // namespace
}  // namespace claimpad
