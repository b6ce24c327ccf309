/*
 * Picks how many readers tally_store splits a pass among, from the file count, cores and file
 * system.
 */
#include "report/report_shares.h"

namespace claimpad::report {

int readers_of_pass(int count, const FileSystem& files) {
  if (!files.reads_from_many_threads()) return 1;
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Under 2048 files the division gives 0, which the clamp raises to 1; 10000 files on 8 cores
  // give 4.
  return std::clamp(std::min(cores, count / fewest_for_a_reader), 1, most_readers);
}

}  // namespace claimpad::report
