// A billing file as record fields and back, on bytes alone: what a part
// file's record is cut into, short and long records, and damaged amounts.

#include "store/billing_record.h"
#include "store/damaged_amount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/failure.h"
#include "store/record_file.h"

namespace claimpad {
namespace {

using namespace std::string_literals;

TEST(BillingRecordTest, EveryPartsRecordIsCutAtItsLayoutAndDecodesBack) {
  BillingFile file;
  clear_billing_file(file);
  file.patient = "SMITH";
  file.total_charges = 1234.5;
  file.line(4) = {"04/04/93", "44", 40, 4};
  file.line(9).check_number = "99";
  file.account_number = "ACC";
  RecordFields fields;
  encode_billing_file(file, fields);

  // The six records as a part file holds them: the fields end to end.
  RecordFields again;
  for (int part = 0; part < part_count; ++part) {
    std::string record;
    for (std::size_t f = 0; f < part_files[part].field_count; ++f) {
      std::string field = fields[first_field_of(part) + f];
      field.resize(static_cast<std::size_t>(width_of(part_files[part].fields[f].kind)), ' ');
      record += field;
    }
    ASSERT_EQ(record.size(), static_cast<std::size_t>(part_files[part].record_length));
    split_part_record(part, record + "next record", again);
  }
  BillingFile loaded;
  decode_billing_file(again, loaded);
  EXPECT_EQ(loaded.patient, "SMITH     ");
  EXPECT_EQ(loaded.total_charges, 1234.5);
  EXPECT_EQ(loaded.line(4).date, "04/04/93  ");
  EXPECT_EQ(loaded.line(4).insurance_payment, 40);
  EXPECT_EQ(loaded.line(4).own_payment, 4);
  EXPECT_EQ(loaded.line(4).check_number, "44      ");
  EXPECT_EQ(loaded.line(9).check_number, "99      ");
  EXPECT_EQ(loaded.account_number, "ACC            ");
}

TEST(BillingRecordTest, ARecordCutShortReadsAsNulFromWhereItEnds) {
  RecordFields fields;
  const std::string line_2 = "02/02/93  " + encode_double(100) + encode_double(-2);
  split_part_record(1, line_2 + "02/0", fields);
  const std::size_t first = first_field_of(1);
  EXPECT_EQ(first, 8u);
  EXPECT_EQ(fields[first], "02/02/93  ");
  EXPECT_EQ(decode_double(fields[first + 1]), 100);
  EXPECT_EQ(decode_double(fields[first + 2]), -2);
  EXPECT_EQ(fields[first + 3], "02/0" + std::string(6, '\0'));
  EXPECT_EQ(fields[first + 4], std::string(8, '\0'));
  split_part_record(5, "", fields);
  EXPECT_EQ(fields[first_field_of(5)], std::string(15, '\0'));
}

// Damaged: not a number, beyond single precision, or outside +-999,999.99
// once rounded to the cent; the same from the stored bytes and the value.
TEST(BillingRecordTest, DamagedAmountsAreNaNsValuesBeyondSinglePrecisionAndOutOfRange) {
  const double largest_single = std::numeric_limits<float>::max();
  const struct {
    double value;
    bool damaged;
  } cases[] = {{0, false},
               {-0.0, false},
               {0.004, false},
               {999999.99, false},
               {-999999.99, false},
               {999999.994, false},   // rounds to 999,999.99
               {999999.995, true},    // rounds to 1,000,000.00
               {-999999.995, true},
               {1000000, true},
               {1e15, true},
               {1e38, true},
               {-1e38, true},
               {largest_single, true},
               {-largest_single, true},
               {std::nextafter(largest_single, 1e300) * 1.0000001, true},
               {1e300, true},
               {-std::numeric_limits<double>::infinity(), true},
               {std::nan(""), true}};
  for (const auto& c : cases) {
    EXPECT_EQ(is_damaged_amount(encode_double(c.value)), c.damaged) << c.value;
    EXPECT_EQ(is_damaged_amount(c.value), c.damaged) << c.value;
  }
}

// A damaged amount loads as 0 and keeps its bytes, which the encoding gives
// back until the amount is typed again; a sound one on the same line does
// not count as damaged.
TEST(BillingRecordTest, ADamagedAmountKeepsItsBytesUntilTyped) {
  const std::string damaged = encode_double(std::nan(""));
  RecordFields fields;
  for (int part = 1; part < part_count; ++part) split_part_record(part, "", fields);
  split_part_record(0, std::string(59, ' ') + damaged + "01/01/93  " + encode_double(5) +
                           encode_double(1e300), fields);
  BillingFile file;
  decode_billing_file(fields, file);
  EXPECT_EQ(file.total_charges, 0);
  EXPECT_EQ(file.line(1).insurance_payment, 5);
  EXPECT_EQ(file.line(1).own_payment, 0);
  EXPECT_TRUE(file.damaged.holds(DamagedAmounts::total_charges_slot));
  EXPECT_FALSE(file.damaged.holds(DamagedAmounts::insurance_slot(1)));
  EXPECT_EQ(file.damaged.stored(DamagedAmounts::own_slot(1)), encode_double(1e300));

  RecordFields again;
  encode_billing_file(file, again);
  EXPECT_EQ(again[4], damaged);
  EXPECT_EQ(again[6], encode_double(5));
  EXPECT_EQ(again[7], encode_double(1e300));

  file.line(1).own_payment = 7;
  file.damaged.typed_line(1);
  file.total_charges = 0;  // typed as 0: stored as 0 now
  file.damaged.typed(DamagedAmounts::total_charges_slot);
  encode_billing_file(file, again);
  EXPECT_EQ(again[4], encode_double(0));
  EXPECT_EQ(again[7], encode_double(7));
  EXPECT_FALSE(file.damaged.any());

  // A sound load after a damaged one leaves nothing marked.
  split_part_record(0, std::string(59, ' ') + encode_double(1), fields);
  decode_billing_file(fields, file);
  EXPECT_FALSE(file.damaged.any());
}

}  // namespace
}  // namespace claimpad
