// A pass over the store whose adding up is spread over threads: the billing
// files are cut into shares of files in a row, each added up into a tally
// of its own, and the tallies are merged in file order, so that every
// figure is the one a single pass would make. A few readers, each on a
// thread of its own, take the shares one after the other as they come to
// them: a thread that starts late, or is kept waiting by the machine, takes
// fewer, and none of them waits for it.
//
// A Tally is made by `make(count, first)`, on the calling thread, with the
// count of billing files of the store and the index (from 0) of the first
// billing file of its share, shares in file order (so that any memory it
// needs at once is taken there), and has:
//   void add(const ScannedFile&);      a billing file that is neither deleted nor damaged
//   void add_damaged(int number);      a damaged one
//   void merge(Tally&& later);         the tally of the share that follows
//
// Every part is opened once and closed on the calling thread; the other
// readers read through its handles on theirs, and only where the file
// system allows reads from several threads at once (the real one does). A
// small store, or a file system that does not allow it, is read in one
// share on the calling thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "report/report_figures.h"
#include "report/report_program.h"
#include "store/file_system.h"
#include "store/store_reader.h"

namespace claimpad::report {

// The most readers a pass has, and the fewest billing files a reader
// reads: below that, a thread costs more than it saves.
inline constexpr int most_readers = 6;
inline constexpr int fewest_for_a_reader = 2048;
// The shares a pass with several readers is cut into, per reader: enough
// that one reader left waiting holds up only a small share.
inline constexpr int shares_per_reader = 4;
inline constexpr int most_shares = most_readers * shares_per_reader;
// The read buffer of each part for the readers after the first: half the
// usual, for the memory a pass may take.
inline constexpr std::size_t share_block_size = StoreReader::block_size / 2;

// How many readers a pass over `count` billing files has.
int readers_of_pass(int count, const FileSystem& files);

namespace detail {

// Billing files `begin` + 1 to `end` of the open store of `count`, added
// up into `tally`, each counted file decoded into `file` when a screen asks
// for it.
template <typename Tally>
void tally_share(StoreReader& reader, int begin, int end, int count, BillingFile& file,
                 Tally& tally) {
  // Added up on this thread's own stack: the shares' tallies lie side by
  // side, and each addition there would take the cache line it shares
  // with the next tally away from the core that adds up the next share.
  Tally own = std::move(tally);
  FileFigures figures;
  reader.read_range(begin, end, [&](const StoredRecord& record) {
    switch (classify_record(record, figures)) {
      case RecordKind::counted: own.add(ScannedFile(record, file, figures, count)); break;
      case RecordKind::deleted: break;
      case RecordKind::damaged: own.add_damaged(record.number); break;
    }
  });
  tally = std::move(own);
}

}  // namespace detail

template <typename Tally, typename Make>
Tally tally_store(Program& program, Make&& make) {
  if (program.drive_prefix.empty()) throw NoDataDrive{};
  // Every reader closed however the pass ends, on this thread, so no lock
  // outlives it.
  std::vector<std::unique_ptr<StoreReader>> helpers;
  struct Closing {
    StoreReader& reader;
    std::vector<std::unique_ptr<StoreReader>>& helpers;
    ~Closing() {
      helpers.clear();
      reader.close();
    }
  } closing{program.reader, helpers};
  program.reader.open(program.drive_prefix);
  const int count = program.reader.billing_file_count();
  int readers = readers_of_pass(count, program.file_system);
  // Each helper reads through the parts this reader has open (pread on
  // one file from several threads at once is safe), so every share is of
  // the same parts and the same count, and a pass opens each part once.
  // Should there be no memory left for a helper's buffers, this reader
  // reads them all, as it would alone. Every buffer is made here, so that
  // the helper threads take no memory of their own.
  program.reader.make_buffers();
  for (int r = 1; r < readers; ++r) {
    try {
      helpers.push_back(
          std::make_unique<StoreReader>(program.file_system, program.drives, share_block_size));
      helpers.back()->open_beside(program.reader);
      helpers.back()->make_buffers();
    } catch (const std::bad_alloc&) {
      helpers.clear();
      readers = 1;
    }
  }
  // Shares of whole runs of the first reader (the others' runs are half
  // as long), so that no run is read in two.
  const int run = program.reader.run_length();
  const int wanted = readers == 1 ? 1 : readers * shares_per_reader;
  const int share_length = ((count + wanted - 1) / wanted + run - 1) / run * run;
  const int shares = share_length == 0 ? 1 : (count + share_length - 1) / share_length;
  const auto begin_of = [&](int share) {
    const long long begin = static_cast<long long>(share) * share_length;
    return static_cast<int>(std::min<long long>(count, begin));
  };
  std::vector<Tally> tallies;
  tallies.reserve(static_cast<std::size_t>(shares));
  for (int s = 0; s < shares; ++s) tallies.push_back(make(count, begin_of(s)));
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(shares));
  std::vector<BillingFile> files(static_cast<std::size_t>(readers));
  std::atomic<int> next_share{0};
  std::atomic<bool> failed{false};
  // Reader `r` takes the next share not yet taken, until none is left or
  // one has failed.
  const auto read_shares = [&](int r) {
    StoreReader& reader = r == 0 ? program.reader : *helpers[static_cast<std::size_t>(r - 1)];
    while (!failed.load(std::memory_order_relaxed)) {
      const int s = next_share.fetch_add(1, std::memory_order_relaxed);
      if (s >= shares) return;
      const auto at = static_cast<std::size_t>(s);
      try {
        detail::tally_share(reader, begin_of(s), begin_of(s + 1), count,
                            files[static_cast<std::size_t>(r)], tallies[at]);
      } catch (...) {
        failures[at] = std::current_exception();
        failed = true;
      }
    }
  };
  {
    // A reader whose thread cannot be started (no thread or memory left)
    // takes no share, nor do the ones after it: the others take them all.
    std::vector<std::jthread> threads;
    try {
      threads.reserve(static_cast<std::size_t>(readers - 1));
      for (int r = 1; r < readers; ++r) threads.emplace_back(read_shares, r);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    read_shares(0);
  }  // every helper thread ends here
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  for (std::size_t s = 1; s < tallies.size(); ++s) tallies[0].merge(std::move(tallies[s]));
  return std::move(tallies[0]);
}

}  // namespace claimpad::report
