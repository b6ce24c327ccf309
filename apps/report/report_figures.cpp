/*
 * Decodes a scanned billing file into the pass's working copy on first request, then reuses it.
 */
#include "report/report_figures.h"

namespace claimpad::report {

const BillingFile& ScannedFile::file() const {
  if (!decoded_) {
    decode_stored_texts(record_, file_);
    set_amounts(figures_.amounts, file_);
    file_.follow_up = decode_follow_up(record_.follow_up);
    decoded_ = true;
  }
  return file_;
}

}  // namespace claimpad::report
