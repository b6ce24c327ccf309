#include "report/report_csv.h"

#include <optional>

#include "console/cp437.h"
#include "core/cents.h"
#include "report/report_date.h"

namespace claimpad::report {

namespace {

constexpr std::string_view row_end = "\r\n";

bool needs_quotes(std::string_view text) {
  return text.find_first_of(",\"\r\n") != std::string_view::npos;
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

}  // namespace

void append_text_field(std::string& out, std::string_view cp437_text) {
  const std::size_t start = out.size();
  for (char c : without_trailing_blanks(cp437_text)) {
    out += cp437_utf8(static_cast<unsigned char>(c));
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
  int rows = 0;
  for (int k = 1; k <= payment_line_count; ++k) {
    const PaymentLine& line = file.line(k);
    if (!holds_anything(line)) continue;
    append_file_fields(out, number, file);
    out += std::to_string(k);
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
    out += row_end;
    ++rows;
  }
  if (rows > 0) return rows;
  append_file_fields(out, number, file);
  out += ",,,,,,";
  append_amount(out, file.total_charges);
  out += row_end;
  return 1;
}

}  // namespace claimpad::report
