// The store opened on any six part files: opening, counting and loading
// every billing file it counts either works or ends in a numbered failure
// (RunTimeError) or the floating-point failure; nothing else, no crash and
// no hang, however short, long or odd the parts are.
//
// The input is the six parts in order, each its length (two bytes, least
// significant first) and its bytes; a part the input runs out before is
// empty.

#include <cmath>

#include "core/failure.h"
#include "fuzz_target.h"
#include "scratch_drive.h"
#include "store/billing_file.h"
#include "store/billing_store.h"
#include "store/file_system.h"
#include "store/record_file.h"

namespace {

using namespace claimpad;
using claimpad::fuzz::fuzz_check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::ScratchDrive drive;
  fuzz::FuzzInput input(data, size);
  drive.write_part_files(input);

  RecordFiles files(posix_file_system(), drive.drives());
  BillingStore store(files);
  try {
    store.open(fuzz::ScratchDrive::prefix);
    const int count = store.count_billing_files();
    fuzz_check(count >= 0 && count <= max_billing_files, "the count is within the store's limit");
    BillingFile file;
    for (int k = 1; k <= count; ++k) {
      clear_billing_file(file);
      store.load_billing_file(file, k);
      bool finite = std::isfinite(file.total_charges);
      for (const PaymentLine& line : file.payment_lines) {
        finite = finite && std::isfinite(line.insurance_payment) && std::isfinite(line.own_payment);
      }
      fuzz_check(finite, "a loaded amount is a number, or the floating-point failure");
    }
  } catch (const RunTimeError&) {
  } catch (const FloatingPointFailure&) {
  }
  store.close_all();
  return 0;
}
