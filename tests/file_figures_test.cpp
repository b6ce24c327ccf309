// What a pass makes of each stored record (classify_record), held to the
// way a load decodes the same bytes: every amount through decode_amount, the
// running balances through running_balances and the cents of each. Over a
// table of records with amounts on their cents, a few last places off them,
// at half cents, at the edges of the range and damaged, deleted files and
// files that only look deleted.

#include "store/file_figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iomanip>
#include <limits>
#include <string>
#include <vector>

#include "core/amount.h"
#include "core/cents.h"
#include "store/billing_record.h"
#include "store/data_drive.h"
#include "store/file_system.h"
#include "support/stored_bytes.h"
#include "support/temporary_folder.h"

namespace claimpad {
namespace {

using testing::billing_file;
using testing::with_line;

// What a load makes of a record's amounts, and the figures taken from them.
struct Loaded {
  RecordKind kind = RecordKind::counted;
  BillingFile file;
  FileFigures figures;
};

Loaded load_way(const StoredRecord& record) {
  Loaded loaded;
  BillingFile& file = loaded.file;
  bool sound = decode_amount(stored_field(record, place_of(FieldKind::total_charges)),
                             file.total_charges);
  bool all_zero = file.total_charges == 0;
  for (int k = 1; k <= payment_line_count; ++k) {
    PaymentLine& line = file.line(k);
    sound &= decode_amount(stored_field(record, place_of(FieldKind::line_insurance, k)),
                           line.insurance_payment);
    sound &= decode_amount(stored_field(record, place_of(FieldKind::line_own, k)),
                           line.own_payment);
    all_zero = all_zero && line.insurance_payment == 0 && line.own_payment == 0;
  }
  if (!sound) {
    loaded.kind = RecordKind::damaged;
    return loaded;
  }
  FileFigures& figures = loaded.figures;
  figures.charges = whole_cents(file.total_charges);
  for (const PaymentLine& line : file.payment_lines) {
    figures.insurance += whole_cents(line.insurance_payment);
    figures.own += whole_cents(line.own_payment);
  }
  const RunningBalances balances = running_balances(file);
  for (std::size_t k = 0; k < balances.size(); ++k) figures.balances[k] = whole_cents(balances[k]);
  figures.open = figures.balances[payment_line_count];
  if (all_zero && stored_texts_are_blank(record)) loaded.kind = RecordKind::deleted;
  return loaded;
}

bool same(double a, double b) {
  return (a == b && std::signbit(a) == std::signbit(b)) || (std::isnan(a) && std::isnan(b));
}

// The double nearest a whole number of cents.
double nearest(std::int64_t cents) { return static_cast<double>(cents) / 100; }

// Amounts a store may hold, beside the ones a save writes.
const double odd_amounts[] = {0.0,
                              -0.0,
                              0.01,
                              -0.01,
                              0.125,
                              -0.125,
                              0.005,
                              1.005,
                              2.675,
                              78067.34375,
                              999999.99,
                              -999999.99,
                              999999.994,
                              -999999.994,
                              999999.995,
                              1e6,
                              -1e15,
                              1e39,
                              0x1p-8,
                              0x1p19,
                              0x1p20,
                              5e-324,
                              std::nextafter(0.1, 1.0),
                              std::nextafter(12.34, 0.0),
                              std::nan(""),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};

class FileFiguresTest : public ::testing::Test {
 protected:
  FileFiguresTest()
      : folder(testing::make_temporary_folder("figures")), drives({folder.string(), {}, {}}) {}
  ~FileFiguresTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  void write_store(const std::vector<BillingFile>& files) {
    const std::vector<std::string> parts = testing::part_bytes(files);
    for (std::size_t p = 0; p < parts.size(); ++p) {
      testing::write_file_bytes(folder / part_files[p].name, parts[p]);
    }
  }

  // Each record of the store classified by a pass and the load's way; the
  // kinds seen, in file order.
  std::vector<RecordKind> compare_every_record() {
    StoreReader reader(posix_file_system(), drives);
    reader.open("A:");
    std::vector<RecordKind> kinds;
    BillingFile file;  // reused, as a pass reuses it
    FileFigures figures;
    int failures = 0;
    reader.read_all([&](const StoredRecord& record) {
      const RecordKind kind = classify_record(record, figures);
      kinds.push_back(kind);
      const Loaded loaded = load_way(record);
      bool fine = kind == loaded.kind;
      if (fine && kind != RecordKind::damaged) {
        // The amounts a file asked for whole gets, from its cents.
        set_amounts(figures.amounts, file);
        fine = same(file.total_charges, loaded.file.total_charges);
        for (int k = 1; k <= payment_line_count; ++k) {
          fine = fine && same(file.line(k).insurance_payment, loaded.file.line(k).insurance_payment) &&
                 same(file.line(k).own_payment, loaded.file.line(k).own_payment);
        }
        fine = fine && figures.charges == loaded.figures.charges &&
               figures.insurance == loaded.figures.insurance && figures.own == loaded.figures.own &&
               figures.open == loaded.figures.open && figures.balances == loaded.figures.balances;
        for (int k = 1; k <= payment_line_count; ++k) {
          fine = fine && figures.line_insurance(k) == whole_cents(loaded.file.line(k).insurance_payment) &&
                 figures.line_own(k) == whole_cents(loaded.file.line(k).own_payment);
        }
      }
      if (fine || ++failures > 5) return;
      ADD_FAILURE() << "billing file " << record.number << ": kind "
                    << static_cast<int>(kind) << " against " << static_cast<int>(loaded.kind)
                    << std::setprecision(17) << ", charges " << loaded.file.total_charges
                    << ", open " << figures.open << " against " << loaded.figures.open;
    });
    EXPECT_EQ(failures, 0);
    return kinds;
  }

  std::filesystem::path folder;
  DataDrives drives;
};

TEST_F(FileFiguresTest, HandMadeRecordsAreClassifiedAndAddedUpAsALoadDoes) {
  std::vector<BillingFile> files;
  // Each odd amount as the charges and as each kind of payment.
  for (double amount : odd_amounts) {
    files.push_back(billing_file("01/02/93", "P", "R", "D", amount));
    files.push_back(with_line(billing_file("01/02/93", "P", "R", "D", 100), 4, "", "", amount, 0));
    files.push_back(with_line(billing_file("01/02/93", "P", "R", "D", 100), 9, "", "", 0.3, amount));
  }
  // Deleted, and only looking deleted: zeros with a text, or amounts that
  // add up to zero.
  files.push_back(testing::deleted_file());
  files.push_back(with_line(testing::deleted_file(), 2, "", "", -0.0, -0.0));
  files.push_back(billing_file("", "", "", "", 0, "AC"));
  files.push_back(with_line(with_line(testing::deleted_file(), 1, "", "", 5, 0), 2, "", "", -5, 0));
  // A credit, and balances that come a few last places off their cents
  // before they are rounded (0.3 - 0.1 - 0.2).
  files.push_back(with_line(billing_file("01/02/93", "P", "R", "D", 40), 1, "", "", 50, 30));
  BillingFile off = billing_file("01/02/93", "P", "R", "D", 0.3);
  for (int k = 1; k <= payment_line_count; ++k) off = with_line(off, k, "", "", 0.1, 0.2 - k * 0.07);
  files.push_back(off);
  write_store(files);
  const std::vector<RecordKind> kinds = compare_every_record();
  ASSERT_EQ(kinds.size(), files.size());
  const auto count = [&kinds](RecordKind kind) { return std::count(kinds.begin(), kinds.end(), kind); };
  // NaN, both infinities, 999999.995, 1e6, -1e15, 1e39 and 2^20, three times each.
  EXPECT_EQ(count(RecordKind::damaged), 3 * 8);
  EXPECT_EQ(count(RecordKind::deleted), 2);
  EXPECT_EQ(kinds[files.size() - 4], RecordKind::counted) << "zeros with an account number";
  EXPECT_EQ(kinds[files.size() - 3], RecordKind::counted) << "amounts that add up to zero";
}

// Many records of nineteen amounts each, most of them as a save writes them
// and some not, so that a record with one odd amount among held ones goes
// every way of the decoding.
TEST_F(FileFiguresTest, ManyRecordsOfMixedAmountsAreAddedUpAsALoadDoes) {
  std::uint64_t seed = 20261224;
  const auto next = [&seed] {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return seed >> 16;
  };
  const auto amount = [&] {
    const std::uint64_t choice = next() % 100;
    const auto cents = static_cast<std::int64_t>(next() % 199999999) - 99999999;
    if (choice < 70) return nearest(cents);
    if (choice < 80) return 0.0;
    if (choice < 85) return std::nextafter(nearest(cents), choice % 2 ? 1e300 : -1e300);
    if (choice < 88) return nearest(cents) + (choice % 2 ? 0.005 : -0.004);
    if (choice < 90) return nearest(cents / 10000);
    return odd_amounts[next() % std::size(odd_amounts)];
  };
  std::vector<BillingFile> files;
  for (int n = 0; n < 4000; ++n) {
    BillingFile file = billing_file("01/02/93", "P" + std::to_string(n), "R", "D", amount());
    for (int k = 1; k <= payment_line_count; ++k) {
      file = with_line(file, k, "", "", next() % 4 == 0 ? 0.0 : amount(), amount());
    }
    files.push_back(file);
  }
  write_store(files);
  const std::vector<RecordKind> kinds = compare_every_record();
  ASSERT_EQ(kinds.size(), files.size());
  EXPECT_GT(std::count(kinds.begin(), kinds.end(), RecordKind::counted), 100);
  EXPECT_GT(std::count(kinds.begin(), kinds.end(), RecordKind::damaged), 100);
}

}  // namespace
}  // namespace claimpad
