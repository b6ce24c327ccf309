#include "report/report_csv.h"

#include <optional>

#include "console/cp437.h"
#include "core/cents.h"
#include "core/calendar_date.h"

namespace claimpad::report {

namespace {

constexpr std::string_view row_end = "\r\n";

bool needs_quotes(std::string_view text) {
  for (char c : text) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  }
  return false;
}

std::string_view without_trailing_blanks(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

void append_iso_date(std::string& out, std::string_view typed) {
  if (const std::optional<CalendarDate> date = read_typed_date(typed)) out += iso_text(*date);
}

void append_amount(std::string& out, double held) {
  out += cents_text(whole_cents(held), false);
}

// The fields every row of the file starts with, each followed by its comma.
void append_file_fields(std::string& out, int number, const BillingFile& file) {
  out += std::to_string(number);
  out += ',';
  append_text_field(out, file.date);
  out += ',';
  append_iso_date(out, file.date);
  out += ',';
  append_text_field(out, file.patient);
  out += ',';
  append_text_field(out, file.reason);
  out += ',';
  append_text_field(out, file.provider);
  out += ',';
  append_text_field(out, file.account_number);
  out += ',';
  append_amount(out, file.total_charges);
  out += ',';
}

// The follow-up fields every row of the file ends with, each after its
// comma.
void append_follow_up_fields(std::string& out, const FollowUp& follow_up) {
  out += ',';
  append_text_field(out, follow_up.claim_number);
  out += ',';
  out += status_name(follow_up.status);
  out += ',';
  append_text_field(out, follow_up.date);
  out += ',';
  append_iso_date(out, follow_up.date);
  out += ',';
  append_text_field(out, follow_up.note);
}

}  // namespace

void append_text_field(std::string& out, std::string_view cp437_text) {
  const std::size_t start = out.size();
  for (char c : without_trailing_blanks(cp437_text)) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 0x20 && code < 0x7F) {
      out += c;  // printable ASCII is itself in UTF-8
    } else {
      out += cp437_utf8(code);
    }
  }
  const std::string_view field = std::string_view(out).substr(start);
  if (!needs_quotes(field)) return;
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  out.replace(start, std::string::npos, quoted);
}

int append_billing_file_rows(std::string& out, int number, const BillingFile& file,
                             const FileFigures& figures) {
  // The file's own fields once, then again at the start of each of its rows.
  std::string file_fields;
  append_file_fields(file_fields, number, file);
  std::string follow_up_fields;
  append_follow_up_fields(follow_up_fields, file.follow_up);
  int rows = 0;
  for (int k = 1; k <= payment_line_count; ++k) {
    const PaymentLine& line = file.line(k);
    if (!holds_anything(line)) continue;
    out += file_fields;
    out += static_cast<char>('0' + k);
    out += ',';
    append_text_field(out, line.date);
    out += ',';
    append_iso_date(out, line.date);
    out += ',';
    append_text_field(out, line.check_number);
    out += ',';
    append_amount(out, line.insurance_payment);
    out += ',';
    append_amount(out, line.own_payment);
    out += ',';
    append_amount(out, figures.balances[static_cast<std::size_t>(k)]);
    out += follow_up_fields;
    out += row_end;
    ++rows;
  }
  if (rows > 0) return rows;
  out += file_fields;
  out += ",,,,,,";
  append_amount(out, file.total_charges);
  out += follow_up_fields;
  out += row_end;
  return 1;
}

}  // namespace claimpad::report
