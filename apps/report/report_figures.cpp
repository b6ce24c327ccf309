#include "report/report_figures.h"

namespace claimpad::report {

const BillingFile& ScannedFile::file() const {
  if (!texts_decoded_) {
    decode_stored_texts(record_, file_);
    file_.follow_up = decode_follow_up(record_.follow_up);
    texts_decoded_ = true;
  }
  return file_;
}

}  // namespace claimpad::report
