// A test program that skips one of its two tests on purpose, for the check
// that a skip is told and counted (skip_report_check.sh).
#include <gtest/gtest.h>

TEST(SkipProbe, Runs) { EXPECT_EQ(1 + 1, 2); }

TEST(SkipProbe, Skips) { GTEST_SKIP() << "the probe skips on purpose\nover two lines"; }
