// The rows of a long list in the order its screen shows them, put in order
// only as far as the pages drawn so far need.
//
// A screen of 32767 rows shows twenty of them: ordering the first page takes
// one pass over the rows instead of a whole sort, and each page further one
// more pass over those not yet in order. Rows already in order stay as they
// are, so paging back costs nothing. `Less` must be a strict total order (no
// two rows alike): then every row lands where a whole sort would put it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace claimpad::report {

template <typename Row, typename Less = std::less<Row>>
class PagedOrder {
 public:
  PagedOrder(std::vector<Row> rows, std::size_t page_size, Less less = {})
      : rows_(std::move(rows)), page_size_(page_size), less_(std::move(less)) {}

  std::size_t size() const { return rows_.size(); }

  // Row `index` (0-based) in the order; its page and the pages before it
  // are put in order first when they are not yet.
  const Row& at(std::size_t index) {
    order_up_to((index / page_size_ + 1) * page_size_);
    return rows_[index];
  }

 private:
  // The first `count` rows in order: the smallest of those not yet in order
  // go after the ones that are.
  void order_up_to(std::size_t count) {
    count = std::min(count, rows_.size());
    if (count <= ordered_) return;
    const auto first = rows_.begin() + static_cast<std::ptrdiff_t>(ordered_);
    std::partial_sort(first, rows_.begin() + static_cast<std::ptrdiff_t>(count), rows_.end(), less_);
    ordered_ = count;
  }

  std::vector<Row> rows_;
  std::size_t page_size_;
  Less less_;
  std::size_t ordered_ = 0;
};

}  // namespace claimpad::report
