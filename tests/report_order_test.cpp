// The order of a long list, made a page at a time: whatever pages are
// asked for and in whatever order, every row is the one a whole sort puts
// there.

#include "report/report_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace claimpad::report {
namespace {

// Distinct values in a scrambled order.
std::vector<std::uint64_t> scrambled(std::size_t count) {
  std::vector<std::uint64_t> values(count);
  for (std::size_t i = 0; i < count; ++i) values[i] = (i * 7919 + 13) % 100003 * 1000 + i;
  std::uint64_t seed = 42;
  for (std::size_t i = count; i > 1; --i) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    std::swap(values[i - 1], values[(seed >> 33) % i]);
  }
  return values;
}

TEST(PagedOrder, EveryRowIsWhereAWholeSortPutsItWhateverThePagesAskedFor) {
  constexpr std::size_t page = 20;
  struct Case {
    std::size_t rows;
    std::vector<std::size_t> asked;  // the rows asked for, in this order
  };
  const Case cases[] = {
      {0, {}},
      {1, {0}},
      {20, {19, 0}},
      {21, {20, 0, 19}},
      {100, {0, 19, 20, 39, 40, 99}},  // page by page
      {1000, {999, 0, 500}},           // the last page first
      {1000, {0, 1, 2, 40, 41, 39, 20, 980, 979}},
      {32767, {0, 19, 20, 32766, 12345}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    const std::vector<std::uint64_t> rows = scrambled(c.rows);
    std::vector<std::uint64_t> sorted = rows;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    PagedOrder<std::uint64_t, std::greater<>> order(rows, page);
    ASSERT_EQ(order.size(), c.rows);
    for (std::size_t asked : c.asked) {
      EXPECT_EQ(order.at(asked), sorted[asked]) << "row " << asked;
      // The rest of its page, and the rows before it.
      const std::size_t page_end = std::min(c.rows, (asked / page + 1) * page);
      for (std::size_t i = 0; i < page_end; ++i) {
        if (order.at(i) != sorted[i]) {
          ADD_FAILURE() << "row " << i << " after asking for " << asked;
          break;
        }
      }
    }
    // Every row, front to back, after all that.
    for (std::size_t i = 0; i < c.rows; ++i) {
      ASSERT_EQ(order.at(i), sorted[i]) << "row " << i;
    }
  }
}

}  // namespace
}  // namespace claimpad::report
