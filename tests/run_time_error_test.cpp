/*
 * Checks how a failure travels from the raise to the words a user reads: error numbers and sites
 * are thrown as exceptions, a system cause becomes one line of text, and the report is printed at
 * the cursor of a text screen. The screen tests print into a scripted console and read cells back,
 * so colours, wrapping and scrolling are checked along with the words. The remaining tests cover
 * where single precision ends: typed numbers beyond it come back empty, while loaded ones throw.
 */
#include "console/error_report.h"
#include "core/failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <iomanip>
#include <limits>
#include <optional>

#include "console/text_screen.h"
#include "core/amount.h"
#include "support/scripted_console.h"

namespace claimpad {
namespace {

using testing::ScriptedConsole;
using testing::attribute_run;
using testing::screen_dump;
using testing::text_at;

class ErrorReportTest : public ::testing::Test {
 protected:
  // The console must stay declared before the screen, which is built on it: members are
  // constructed in this order and destroyed in reverse.
  ScriptedConsole console;
  TextScreen screen{console};
};

TEST_F(ErrorReportTest, ReportIsPrintedAtTheCursorInGreyOnBlack) {
  // Background 9 keeps only its low three bits, giving 1, so cleared cells hold 0x1F; the report
  // must switch to 0x07 by itself.
  screen.set_color(15, 9);
  screen.clear_window();
  screen.move_cursor(5, 10);
  print_error_report(screen, {21, ErrorSite::open_random});
  const std::string expected = "Run-time error #21 at address 0000:0310";
  EXPECT_EQ(text_at(screen, 5, 10, static_cast<int>(expected.size())), expected)
      << screen_dump(screen);
  EXPECT_TRUE(attribute_run(screen, 5, 10, static_cast<int>(expected.size()), 0x07));
  EXPECT_EQ(screen.cell(5, 9).attribute, 0x1F);
  // The report is 39 characters long, so it fills columns 10 to 48; column 49 keeps the old colour
  // and takes the cursor.
  EXPECT_EQ(screen.cell(5, 10 + static_cast<int>(expected.size())).attribute, 0x1F);
  EXPECT_EQ(screen.cursor_row(), 5);
  EXPECT_EQ(screen.cursor_column(), 10 + static_cast<int>(expected.size()));
}

TEST(SystemCauseTest, NamesTheCallThePathAndTheSystemsMessage) {
  EXPECT_EQ(describe_cause({"open", "C/PART11.CLM", ENOENT}),
            "open C/PART11.CLM: No such file or directory");
  // With no path, the space before it goes too.
  EXPECT_EQ(describe_cause({"read", "", EIO}), "read: Input/output error");
  EXPECT_EQ(describe_cause({}), "") << "a failure the system had no part in";
}

TEST(SystemCauseTest, ARefusalSaysWhyAndIsAlwaysTold) {
  EXPECT_EQ(describe_cause({"", "TALLYRUN.CHN", 0, "is a symbolic link"}),
            "TALLYRUN.CHN: is a symbolic link");
  EXPECT_EQ(describe_cause({"open", "X.CHN", ELOOP, "is a symbolic link"}),
            "open X.CHN: is a symbolic link")
      << "the refusal stands in for the system's message";
  EXPECT_TRUE(is_always_told({"", "X.CHN", 0, "refused"}));
  EXPECT_FALSE(is_always_told({"open", "C/PART11.CLM", ENOENT}));
  // The return in the handler keeps the failure at the end for the case where nothing was thrown.
  try {
    raise_refusal(16, ErrorSite::chain_program, "X.CHN", "belongs to user 65534");
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, 16);
    EXPECT_EQ(error.site, ErrorSite::chain_program);
    EXPECT_EQ(describe_cause(error.cause), "X.CHN: belongs to user 65534");
    return;
  }
  ADD_FAILURE() << "raise_refusal did not raise";
}

// The one line of a command without the terminal: the notice is meant for
// the user and wins over the system's words; a failure with neither still
// says which it was.
TEST(FailureReason, NoticeThenCauseThenNumber) {
  const SystemCause cause{"open", "C/PART11.CLM", ENOENT};
  EXPECT_EQ(failure_reason({21, ErrorSite::open_random, cause, "store refused: parts disagree"}),
            "store refused: parts disagree");
  EXPECT_EQ(failure_reason({21, ErrorSite::open_random, cause}),
            "open C/PART11.CLM: No such file or directory");
  EXPECT_EQ(failure_reason({34, ErrorSite::open_random}), "run-time error 34");
}

TEST_F(ErrorReportTest, ReportFromRow24Column55WrapsToRow25) {
  screen.move_cursor(24, 55);
  print_error_report(screen, {16, ErrorSite::chain_program});
  // 26 characters fit on row 24; the remaining 13 continue on row 25.
  EXPECT_EQ(text_at(screen, 24, 55, 26), "Run-time error #16 at addr");
  EXPECT_EQ(text_at(screen, 25, 1, 13), "ess 0000:0610");
  EXPECT_EQ(screen.cursor_row(), 25);
  EXPECT_EQ(screen.cursor_column(), 14);
}

TEST_F(ErrorReportTest, ReportInsideASmallWindowWrapsAtItsRightColumn) {
  // Cursor positions count from the window's corner, so row 7, column 1 is screen row 14, column
  // 19, the window's bottom left.
  screen.set_window(8, 19, 14, 52);
  screen.move_cursor(7, 1);
  print_error_report(screen, {20, ErrorSite::set_window});
  // The bottom row of the window scrolls once the 34 columns are full.
  EXPECT_EQ(text_at(screen, 13, 19, 34), "Run-time error #20 at address 0000");
  EXPECT_EQ(text_at(screen, 14, 19, 5), ":0110");
  // Read back as a screen column: the five characters left over fill 19 to 23.
  EXPECT_EQ(screen.cursor_column(), 24);
  EXPECT_EQ(screen.cell(14, 53).character, ' ');
}

TEST(RaiseError, ThrowsItsNumberAndSite) {
  try {
    raise_error(34, ErrorSite::count_billing_files);
    FAIL() << "raise_error returned";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, 34);
    EXPECT_EQ(error.site, ErrorSite::count_billing_files);
  }
  EXPECT_THROW(end_program(), ProgramEnd);
  EXPECT_THROW(floating_point_failure(), FloatingPointFailure);
}

// File numbers are still held in single precision, as typed.
TEST(SinglePrecision, FileNumbersRoundToTheNearestSingle) {
  // Singles just below 1000000 lie 0.0625 apart, so the halfway point is 999999.96875: 999999.99
  // rounds up to 1000000, and 999999.96 down to 999999.9375.
  EXPECT_EQ(typed_file_number(999999.99), 1000000.0f);
  EXPECT_EQ(typed_file_number(999999.96), 999999.9375f);
  EXPECT_EQ(typed_file_number(2.5), 2.5f);
  EXPECT_EQ(static_cast<double>(*typed_file_number(0.1)), static_cast<double>(0.1f));
  const double largest = std::numeric_limits<float>::max();
  EXPECT_EQ(typed_file_number(largest), std::numeric_limits<float>::max());
  // Just below half a last place above the largest single still rounds down.
  EXPECT_EQ(typed_file_number(largest + 0x1p102), std::numeric_limits<float>::max());
}

TEST(SinglePrecision, ValuesBeyondSinglePrecisionAreRefusedOrTheFloatingPointFailure) {
  // The third value is exactly halfway between the largest single and 2^128; the tie goes to the
  // even side, which is out of range. NaN is listed because it compares false with any bound.
  const double beyond[] = {1e39, -1e39, std::numeric_limits<float>::max() + 0x1p103,
                           std::numeric_limits<double>::infinity(), std::nan("")};
  for (double value : beyond) {
    EXPECT_FALSE(fits_single(value)) << value;
    EXPECT_FALSE(typed_file_number(value).has_value()) << value;
    EXPECT_FALSE(typed_amount(value).has_value()) << value;
    EXPECT_THROW(loaded_amount(value), FloatingPointFailure) << value;
  }
  EXPECT_EQ(typed_amount(-50.0), -50.0f);
}

// The result depends on the memory of the machine that runs the test.
TEST(MemoryCheck, ThisMachineHasRoomToStart) { EXPECT_TRUE(enough_memory_to_start()); }

}  // namespace
}  // namespace claimpad
