// The rows of the export, CLAIMS.CSV, as RFC 4180 has them: fields
// separated by commas, a field that holds a comma, a quote, CR or LF in
// quotes with its quotes doubled, and every row, the last one too, ended
// with CR LF. Texts have their trailing blanks dropped and go from code
// page 437 to UTF-8; amounts have two decimals and no commas.
#pragma once

#include <string>
#include <string_view>

#include "report/report_figures.h"
#include "store/billing_file.h"

namespace claimpad::report {

inline constexpr std::string_view csv_header =
    "file,date,date_iso,patient,reason,provider,account,total_charges,line,payment_date,"
    "payment_date_iso,check,insurance,own,balance,claim_number,status,follow_up_date,"
    "follow_up_date_iso,note";

// Appends one field (without the comma before it): a stored code page 437
// text, or an ASCII one, as the rules above say.
void append_text_field(std::string& out, std::string_view cp437_text);

// Appends the rows of one billing file: one per payment line that holds
// anything, with the file's fields repeated and the running balance after
// that line, or one row with the line fields empty and its total charges as
// the balance when no line holds anything; each row ends with the file's
// follow-up data (empty fields when it has none). Returns the rows appended.
int append_billing_file_rows(std::string& out, int number, const BillingFile& file,
                             const FileFigures& figures);

}  // namespace claimpad::report
