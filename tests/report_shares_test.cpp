// A pass whose adding up is spread over threads gives every figure a
// single pass gives, in the same order, on a store large enough to be cut
// into shares; a small store, or a file system that reads on one thread
// only, is read in one share; and a read that fails in any share fails the
// pass, with every part closed.

#include "report/report_shares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/failure.h"
#include "report/report_tallies.h"
#include "store/billing_file.h"
#include "store/file_system.h"
#include "support/pass_through_file_system.h"
#include "support/report_flow_fixture.h"

namespace claimpad::testing {
namespace {

// The real files, read on the calling thread only.
class OneThreadReads : public PassThroughFileSystem {};

// The real files, read from any thread, with every read from `failing_from`
// on (an offset into PART22.CLM's size, where the last share reads) failing.
class FailingLateReads : public PassThroughFileSystem {
 public:
  bool reads_from_many_threads() const override { return true; }
  FileResult<std::size_t> read_at(int handle, void* buffer, std::size_t count,
                                  std::uint64_t offset) override {
    if (offset >= failing_from) return {0, FileStatus::failure("read", "a late share", EIO)};
    return PassThroughFileSystem::read_at(handle, buffer, count, offset);
  }
  std::uint64_t failing_from = 0;
};

// The real files, read from any thread (or with `one_thread` set, from the
// calling one only), counting the parts opened and the threads that read.
// The first thread to read waits (a few seconds at most) until a second
// one reads too, so that a pass with several readers is seen to read on
// several threads however the machine schedules them.
class CountingOpens : public PassThroughFileSystem {
 public:
  bool reads_from_many_threads() const override { return !one_thread; }
  FileResult<int> open_shared(const std::string& path) override {
    ++opens;
    return PassThroughFileSystem::open_shared(path);
  }
  FileResult<std::size_t> read_at(int handle, void* buffer, std::size_t count,
                                  std::uint64_t offset) override {
    {
      std::unique_lock<std::mutex> lock(guard);
      readers.insert(std::this_thread::get_id());
      company.notify_all();
      if (!one_thread && readers.size() == 1) {
        company.wait_for(lock, std::chrono::seconds(5), [&] { return readers.size() > 1; });
      }
    }
    return PassThroughFileSystem::read_at(handle, buffer, count, offset);
  }
  bool one_thread = false;
  int opens = 0;
  std::mutex guard;
  std::condition_variable company;
  std::set<std::thread::id> readers;
};

// The mixed store over and over: open, settled, in credit, deleted and
// damaged files in every share, with names and dates that repeat, and
// years that only one share has.
constexpr int copies = 750;  // 9000 billing files
std::vector<BillingFile> large_mixed_store() {
  const std::vector<BillingFile> mixed = mixed_store();
  std::vector<BillingFile> files;
  for (int copy = 0; copy < copies; ++copy) files.insert(files.end(), mixed.begin(), mixed.end());
  // Years that only the last share meets, one of them far from today, and
  // one far ahead that only the first meets.
  files[files.size() - 12].line(1).date = "07/07/77";
  files[files.size() - 24].line(1).date = "07/07/1850";
  files[12 * 5].line(1).date = "1/1/2500";
  // A provider that only the last share meets, and names first met in the
  // first share spelled otherwise in the last: still shown as first met.
  files[files.size() - 1].provider = "Dr  Late";
  files[files.size() - 3].provider = "dr who";
  files[files.size() - 4].patient = "o'hara,  j";
  return files;
}

class ReportSharesTest : public ReportFlowTest {
 protected:
  ReportSharesTest() {
    write_store(large_mixed_store());
    program->drive_prefix = "C:";
    one_thread = std::make_unique<report::Program>(screen, one_thread_files, drives, today);
    one_thread->drive_prefix = "C:";
  }

  // On a machine of one core no pass is cut into shares, and the figures
  // of two single passes are compared: the test says so.
  void say_if_not_shared() {
    if (report::readers_of_pass(9000, posix_file_system()) < 2) {
      GTEST_SKIP() << "one core: no pass was cut into shares";
    }
  }

  OneThreadReads one_thread_files;
  std::unique_ptr<report::Program> one_thread;
};

TEST_F(ReportSharesTest, ALargeStoreIsCutIntoSharesOnlyWhereReadsMayComeFromManyThreads) {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  const int expected = std::min({std::max(cores, 1), report::most_readers, 9000 / 2048});
  EXPECT_EQ(report::readers_of_pass(9000, posix_file_system()), expected);
  EXPECT_EQ(report::readers_of_pass(9000, one_thread_files), 1);
  EXPECT_EQ(report::readers_of_pass(4095, posix_file_system()), 1);
  EXPECT_EQ(report::readers_of_pass(0, posix_file_system()), 1);
  say_if_not_shared();
}

TEST_F(ReportSharesTest, TheSummaryIsTheOneOfASinglePass) {
  const report::SummaryFigures shared = report::add_up_summary(*program);
  const report::SummaryFigures single = report::add_up_summary(*one_thread);
  EXPECT_EQ(shared.billing_files, single.billing_files);
  EXPECT_EQ(shared.billing_files, 8 * copies);  // 12 less the deleted and the 3 damaged
  EXPECT_EQ(shared.charges, single.charges);
  EXPECT_EQ(shared.insurance, single.insurance);
  EXPECT_EQ(shared.own, single.own);
  EXPECT_EQ(shared.open_balance, single.open_balance);
  EXPECT_EQ(shared.credits, single.credits);
  EXPECT_EQ(shared.open_files, single.open_files);
  EXPECT_EQ(shared.settled_files, single.settled_files);
  EXPECT_EQ(shared.files_in_credit, single.files_in_credit);
  EXPECT_EQ(shared.due_for_follow_up, single.due_for_follow_up);
  // Every damaged record, in file order across the shares.
  EXPECT_EQ(shared.damaged_numbers, single.damaged_numbers);
  ASSERT_EQ(shared.damaged_numbers.size(), 3u * copies);
  EXPECT_EQ(shared.damaged_numbers.front(), 6);
  EXPECT_EQ(shared.damaged_numbers.back(), 12 * (copies - 1) + 10);
  EXPECT_EQ(shared.net_owed(), shared.charges - shared.insurance - shared.own);
  say_if_not_shared();
}

TEST_F(ReportSharesTest, AgingIsTheOneOfASinglePass) {
  const report::AgingFigures shared = report::add_up_aging(*program);
  const report::AgingFigures single = report::add_up_aging(*one_thread);
  for (std::size_t band = 0; band < shared.bands.size(); ++band) {
    EXPECT_EQ(shared.bands[band].files, single.bands[band].files) << band;
    EXPECT_EQ(shared.bands[band].open, single.bands[band].open) << band;
  }
  EXPECT_EQ(shared.total.files, single.total.files);
  EXPECT_EQ(shared.total.open, single.total.open);
  EXPECT_EQ(shared.total.open, report::add_up_summary(*one_thread).open_balance);
  say_if_not_shared();
}

TEST_F(ReportSharesTest, ByYearIsTheOneOfASinglePass) {
  const std::vector<report::YearTotals> shared = report::add_up_years(*program);
  const std::vector<report::YearTotals> single = report::add_up_years(*one_thread);
  ASSERT_EQ(shared.size(), single.size());
  ASSERT_FALSE(shared.empty());
  for (const int met : {1977, 1850, 2500}) {
    EXPECT_TRUE(std::any_of(shared.begin(), shared.end(),
                            [met](const report::YearTotals& year) { return year.year == met; }))
        << met;
  }
  EXPECT_EQ(shared.front().year, 2500) << "newest first";
  for (std::size_t i = 0; i < shared.size(); ++i) {
    EXPECT_EQ(shared[i].year, single[i].year) << i;
    EXPECT_EQ(shared[i].insurance, single[i].insurance) << i;
    EXPECT_EQ(shared[i].own, single[i].own) << i;
  }
  say_if_not_shared();
}

TEST_F(ReportSharesTest, OpenItemsAreTheOnesOfASinglePassInFileOrder) {
  const std::vector<report::OpenItem> shared = report::collect_open_items(*program);
  const std::vector<report::OpenItem> single = report::collect_open_items(*one_thread);
  ASSERT_EQ(shared.size(), single.size());
  ASSERT_EQ(shared.size(), 6u * copies);  // files 1, 2, 5, 9, 11 and 12 of every copy
  for (std::size_t i = 0; i < shared.size(); ++i) {
    const report::OpenItem& a = shared[i];
    const report::OpenItem& b = single[i];
    EXPECT_TRUE(a.number == b.number && a.day == b.day && a.charges == b.charges &&
                a.paid == b.paid && a.open == b.open && a.date == b.date &&
                a.patient == b.patient && a.provider == b.provider)
        << "item " << i << ", billing file " << a.number << " against " << b.number;
    if (HasFailure()) break;
  }
  EXPECT_EQ(shared.front().number, 1);
  EXPECT_EQ(shared.back().number, 12 * copies);
  say_if_not_shared();
}

TEST_F(ReportSharesTest, ByProviderAndByPatientAreTheOnesOfASinglePassInTheOrderFirstMet) {
  struct Kind {
    report::NameKind kind;
    const char* late_spelling_shown;  // the name the last share spells otherwise
    std::size_t names;                // the store's names, alike ones as one
    const char* first_name;
    int first_name_files;
  };
  for (const Kind& kind :
       {Kind{report::NameKind::provider, "DR WHO", 4, "DR JONES", 4 * copies - 1},
        Kind{report::NameKind::patient, "O'HARA, J", 5, "SMITH", 3 * copies}}) {
    const report::NameFigures shared = report::add_up_by_name(*program, kind.kind);
    const report::NameFigures single = report::add_up_by_name(*one_thread, kind.kind);
    ASSERT_EQ(shared.names.size(), single.names.size());
    ASSERT_EQ(shared.names.size(), kind.names);
    EXPECT_EQ(shared.names.front().shown_name(), kind.first_name);
    EXPECT_EQ(shared.names.front().files, kind.first_name_files);
    for (std::size_t i = 0; i < shared.names.size(); ++i) {
      const report::NameTotals& a = shared.names[i];
      const report::NameTotals& b = single.names[i];
      EXPECT_TRUE(a.key == b.key && a.shown_name() == b.shown_name() && a.files == b.files &&
                  a.charges == b.charges && a.open == b.open && a.net == b.net)
          << "name " << i << ": " << a.shown_name() << " against " << b.shown_name();
    }
    const report::NameTotals& total = shared.total;
    EXPECT_TRUE(total.files == single.total.files && total.charges == single.total.charges &&
                total.open == single.total.open &&
                total.net == single.total.net);
    EXPECT_EQ(total.files, 8 * copies);
    const auto shown = [&](std::string_view name) {
      return std::count_if(shared.names.begin(), shared.names.end(),
                           [&](const report::NameTotals& n) { return n.shown_name() == name; });
    };
    EXPECT_EQ(shown(kind.late_spelling_shown), 1);
    if (kind.kind == report::NameKind::provider) {
      ASSERT_FALSE(shared.names.empty());
      EXPECT_EQ(shared.names.back().shown_name(), "Dr  Late");
      EXPECT_EQ(shared.names.back().files, 1);
      EXPECT_EQ(shown("dr who"), 0);
    } else {
      EXPECT_EQ(shown("o'hara,  j"), 0);
    }
  }
  say_if_not_shared();
}

// Stores of every size around where shares and runs begin and end: the
// fewest files that are shared, one more, one short of a whole run of
// shares, and the most a store holds; every file once, in file order.
TEST_F(ReportSharesTest, EveryStoreSizeIsReadOnceInFileOrder) {
  const std::vector<BillingFile> mixed = mixed_store();
  for (const int count : {4096, 4097, 8191, 12289, max_billing_files}) {
    SCOPED_TRACE(count);
    std::vector<BillingFile> files;
    for (int n = 0; n < count; ++n) {
      files.push_back(mixed[static_cast<std::size_t>(n) % mixed.size()]);
    }
    files.back().provider = "LAST ONE";
    write_store(files);
    const report::SummaryFigures shared = report::add_up_summary(*program);
    const report::SummaryFigures single = report::add_up_summary(*one_thread);
    EXPECT_EQ(shared.billing_files, single.billing_files);
    EXPECT_EQ(shared.charges, single.charges);
    EXPECT_EQ(shared.open_balance, single.open_balance);
    EXPECT_EQ(shared.damaged_numbers, single.damaged_numbers);
    const std::vector<report::OpenItem> items = report::collect_open_items(*program);
    std::vector<int> numbers;
    for (const report::OpenItem& item : items) numbers.push_back(item.number);
    std::vector<int> single_numbers;
    for (const report::OpenItem& item : report::collect_open_items(*one_thread)) {
      single_numbers.push_back(item.number);
    }
    EXPECT_EQ(numbers, single_numbers);
    const report::NameFigures names = report::add_up_by_name(*program, report::NameKind::provider);
    ASSERT_FALSE(names.names.empty());
    EXPECT_EQ(names.names.back().shown_name(), "LAST ONE");
    EXPECT_EQ(names.total.files, single.billing_files);
    EXPECT_EQ(names.total.charges, single.charges);
  }
  say_if_not_shared();
}

// The readers of the shares read through the parts the first reader
// opened: the same parts, so the same count, and each opened once a pass.
TEST_F(ReportSharesTest, TheSharesReadThroughThePartsOpenedOnce) {
  say_if_not_shared();
  CountingOpens alone;
  alone.one_thread = true;
  CountingOpens shared;
  report::Program reading_alone(screen, alone, drives, today);
  report::Program reading_shared(screen, shared, drives, today);
  reading_alone.drive_prefix = reading_shared.drive_prefix = "C:";
  {
    // One share: what one reader opens.
    const report::SummaryFigures summary = report::add_up_summary(reading_alone);
    EXPECT_EQ(summary.billing_files, 8 * copies);
  }
  ASSERT_EQ(alone.readers.size(), 1u);
  const report::SummaryFigures summary = report::add_up_summary(reading_shared);
  const report::SummaryFigures single = report::add_up_summary(*one_thread);
  EXPECT_EQ(summary.billing_files, single.billing_files);
  EXPECT_EQ(summary.open_balance, single.open_balance);
  EXPECT_EQ(summary.damaged_numbers, single.damaged_numbers);
  EXPECT_GE(shared.readers.size(), 2u) << "the pass read on one thread";
  EXPECT_GE(shared.opens, 6);
  EXPECT_EQ(shared.opens, alone.opens) << "a share opened the store again";
  // And every part is closed after it: a writer gets every one.
  for (const char* name : report_part_names) {
    const FileResult<int> held = posix_file_system().open_exclusive((folder / "C" / name).string());
    ASSERT_TRUE(held.ok()) << name;
    posix_file_system().close(held.value);
  }
}

TEST_F(ReportSharesTest, AReadThatFailsInALateShareFailsThePassAndClosesEveryPart) {
  say_if_not_shared();
  FailingLateReads failing;
  failing.failing_from = 8000 * 78;  // in PART22.CLM, the last share's billing files
  ASSERT_GE(report::readers_of_pass(9000, failing), 2);
  report::Program reading(screen, failing, drives, today);
  reading.drive_prefix = "C:";
  try {
    report::add_up_summary(reading);
    ADD_FAILURE() << "the pass went through a failing read";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, 21);
  }
  // No lock is left: a writer gets every part.
  for (const char* name : report_part_names) {
    const FileResult<int> held = posix_file_system().open_exclusive((folder / "C" / name).string());
    ASSERT_TRUE(held.ok()) << name;
    posix_file_system().close(held.value);
  }
}

}  // namespace
}  // namespace claimpad::testing
