#include "store/billing_store.h"

#include <string>

#include "console/run_time_error.h"
#include "console/single_precision.h"
#include "console/text_screen.h"

namespace claimpad {

namespace {

// The six part files of the store: file number i + 1 is part_files[i].
struct PartFile {
  const char* name;
  int record_length;
};
constexpr int part_count = 6;
constexpr PartFile part_files[part_count] = {{"PART11.CLM", 93}, {"PART22.CLM", 78},
                                             {"PART33.CLM", 78}, {"PART44.CLM", 52},
                                             {"PART55.CLM", 72}, {"PART66.CLM", 15}};

// Both banners are 79 characters, the words from column 22.
constexpr std::string_view saving_banner =
    "                     SAVING ..........                                         ";
constexpr std::string_view deleting_banner =
    "                     DELETING ..........                                       ";
static_assert(saving_banner.size() == 79 && deleting_banner.size() == 79);

// Where each value of a billing file lies among the 42 record fields: file 1
// holds the header and payment line 1 (0-7), files 2 to 4 payment lines 2 to
// 9 as (date, insurance, own) triples (8-31), file 5 the nine check numbers
// (32-40) and file 6 the account number (41).
enum Field : int {
  date_field = 0,
  patient_field = 1,
  reason_field = 2,
  provider_field = 3,
  total_charges_field = 4,
  check_number_fields = 32,
  account_number_field = 41,
};

int line_date_field(int k) { return k == 1 ? 5 : 8 + 3 * (k - 2); }
int line_insurance_field(int k) { return line_date_field(k) + 1; }
int line_own_field(int k) { return line_date_field(k) + 2; }
int line_check_field(int k) { return check_number_fields + (k - 1); }

// The count as a 16-bit conversion sees it: nearest, halves to even.
int count_of(double records) {
  const double rounded = round_half_even(records);
  // The count comes from a file length, so it is never negative; anything
  // at or above 2^31 is far beyond the limit and is reported as such.
  return rounded > max_billing_files ? max_billing_files + 1 : static_cast<int>(rounded);
}

}  // namespace

void clear_billing_file(BillingFile& file) {
  file.date.assign(10, ' ');
  file.patient.assign(10, ' ');
  file.reason.assign(20, ' ');
  file.provider.assign(20, ' ');
  file.total_charges = 0;
  file.account_number.assign(15, ' ');
  for (PaymentLine& line : file.payment_lines) {
    line.date.assign(10, ' ');
    line.check_number.assign(10, ' ');
    line.insurance_payment = 0;
    line.own_payment = 0;
  }
}

void BillingStore::open(std::string_view drive_prefix) {
  for (int i = 0; i < part_count; ++i) {
    std::string name(drive_prefix);
    name += part_files[i].name;
    files_.open_random(i + 1, name, part_files[i].record_length, 1);
  }
  auto& f = fields_;
  files_.declare_fields(1, {{9, &f[date_field]},
                            {10, &f[patient_field]},
                            {20, &f[reason_field]},
                            {20, &f[provider_field]},
                            {8, &f[total_charges_field]},
                            {10, &f[line_date_field(1)]},
                            {8, &f[line_insurance_field(1)]},
                            {8, &f[line_own_field(1)]}});
  for (int file = 2; file <= 3; ++file) {
    const int first = 3 * file - 4;  // payment lines 2-4 and 5-7
    files_.declare_fields(file, {{10, &f[line_date_field(first)]},
                                 {8, &f[line_insurance_field(first)]},
                                 {8, &f[line_own_field(first)]},
                                 {10, &f[line_date_field(first + 1)]},
                                 {8, &f[line_insurance_field(first + 1)]},
                                 {8, &f[line_own_field(first + 1)]},
                                 {10, &f[line_date_field(first + 2)]},
                                 {8, &f[line_insurance_field(first + 2)]},
                                 {8, &f[line_own_field(first + 2)]}});
  }
  files_.declare_fields(4, {{10, &f[line_date_field(8)]},
                            {8, &f[line_insurance_field(8)]},
                            {8, &f[line_own_field(8)]},
                            {10, &f[line_date_field(9)]},
                            {8, &f[line_insurance_field(9)]},
                            {8, &f[line_own_field(9)]}});
  files_.declare_fields(5, {{8, &f[line_check_field(1)]},
                            {8, &f[line_check_field(2)]},
                            {8, &f[line_check_field(3)]},
                            {8, &f[line_check_field(4)]},
                            {8, &f[line_check_field(5)]},
                            {8, &f[line_check_field(6)]},
                            {8, &f[line_check_field(7)]},
                            {8, &f[line_check_field(8)]},
                            {8, &f[line_check_field(9)]}});
  files_.declare_fields(6, {{15, &f[account_number_field]}});
}

int BillingStore::count_billing_files() {
  const int count = count_of(files_.file_length(1) / 93);
  if (count > max_billing_files) raise_error(34, ErrorSite::count_billing_files);
  return count;
}

void BillingStore::load_billing_file(BillingFile& file, double k) {
  for (int part = 1; part <= part_count; ++part) files_.get_record(part, k);
  const auto amount = [this](int field) { return to_single(decode_double(fields_[field])); };
  file.date = fields_[date_field];
  file.patient = fields_[patient_field];
  file.reason = fields_[reason_field];
  file.provider = fields_[provider_field];
  file.total_charges = amount(total_charges_field);
  file.account_number = fields_[account_number_field];
  for (int k_line = 1; k_line <= 9; ++k_line) {
    PaymentLine& line = file.line(k_line);
    line.date = fields_[line_date_field(k_line)];
    line.check_number = fields_[line_check_field(k_line)];
    line.insurance_payment = amount(line_insurance_field(k_line));
    line.own_payment = amount(line_own_field(k_line));
  }
}

void BillingStore::encode_billing_file(const BillingFile& file) {
  fields_[date_field] = file.date;
  fields_[patient_field] = file.patient;
  fields_[reason_field] = file.reason;
  fields_[provider_field] = file.provider;
  fields_[total_charges_field] = encode_double(file.total_charges);
  fields_[account_number_field] = file.account_number;
  for (int k = 1; k <= 9; ++k) {
    const PaymentLine& line = file.line(k);
    fields_[line_date_field(k)] = line.date;
    fields_[line_check_field(k)] = line.check_number;
    fields_[line_insurance_field(k)] = encode_double(line.insurance_payment);
    fields_[line_own_field(k)] = encode_double(line.own_payment);
  }
}

void BillingStore::append_billing_file(BillingFile& file, int billing_file_count) {
  encode_billing_file(file);
  // A full store refuses the append before any part file is touched.
  if (billing_file_count >= max_billing_files) raise_error(11, ErrorSite::append_billing_file);
  write_record(billing_file_count + 1);
  close_all();
  clear_billing_file(file);
}

void BillingStore::rewrite_billing_file(TextScreen& screen, BillingFile& file, double k,
                                        bool delete_pending) {
  screen.move_cursor(24, 1);
  screen.set_color(15, 12);
  screen.print_text(delete_pending ? deleting_banner : saving_banner);
  screen.line_end();
  screen.set_color(15, 9);
  encode_billing_file(file);
  write_record(k);
  close_all();
  // A delete cleared the working copy before it came here.
  if (!delete_pending) clear_billing_file(file);
}

void BillingStore::delete_billing_file(TextScreen& screen, BillingFile& file, double k) {
  clear_billing_file(file);
  rewrite_billing_file(screen, file, k, true);
}

// All six parts at one record number, in the order 1 to 6, then made durable
// before the caller closes the store: a closed store holds every write.
void BillingStore::write_record(double k) {
  for (int part = 1; part <= part_count; ++part) files_.put_record(part, k);
  for (int part = 1; part <= part_count; ++part) files_.sync_file(part);
}

}  // namespace claimpad
