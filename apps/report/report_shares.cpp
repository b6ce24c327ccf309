/*
 * Picks the number of shares from thread support, cores and file count.
 */
#include "report/report_shares.h"

namespace claimpad::report {

int shares_of_pass(int count, const FileSystem& files) {
  if (!files.reads_from_many_threads()) return 1;
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // 5000 files on 8 cores give 2; below 2048 files the quotient 0 becomes 1.
  return std::clamp(std::min(cores, count / fewest_in_a_share), 1, most_shares);
}

}  // namespace claimpad::report
