/*
 * Builds a small store on disk, runs the report program over it with scripted keys and tells how
 * the run stopped. The constructor moves the process into a new folder, write_store fills that
 * folder, and run_keys feeds the console and drives the loop from the start-up step. The current
 * folder belongs to the whole process, so tests sharing a process must run one after another.
 */
#include "support/report_flow_fixture.h"

#include <cmath>

#include "store/billing_layout.h"
#include "store/record_file.h"
#include "support/temporary_folder.h"

namespace claimpad::testing {

// A file's position here is its record number, so the deleted file has to keep third place. What
// is open is the charges less both payments of each line: file 2 gives 500 - 100 - 0 - 0 - 25.50 =
// 374.50.
std::vector<BillingFile> mixed_store() {
  const double not_a_number = std::nan("");
  return {
      with_line(billing_file("01/02/26", "SMITH", "CHECKUP", "DR JONES", 1000, "ACC1"), 1,
                "01/20/26", "101", 200, 50),
      with_line(with_line(billing_file("13/45/93", "smith", "XRAY", " dr  jones", 500, "A2"), 1,
                          "02/01/25", "", 100, 0),
                2, "03/01/24", "7", 0, 25.5),
      deleted_file(),
      with_line(billing_file("12/31/99", "DOE", "CREDIT", "DR WHO", 100), 1, "1/5/2000", "", 150, 0),
      billing_file("3/3/2030", "FUTURE", "", "DR WHO", 300),
      billing_file("01/01/26", "BAD", "NAN", "DR WHO", not_a_number),
      with_line(billing_file("2-5-2026", " Smith ", "FOLLOW-UP", "Dr  Jones", 250.25), 1,
                "2/20/26", "", 250.25, 0),
      with_line(billing_file("04/04/25", "GONE", "HUGE", "DR WHO", 10), 5, "05/05/25", "", 0, 1e39),
      with_line(billing_file("10.1.25", "O'HARA, J", "LAB \"A\"", "DR, COMMA", 98765.43, "AC,9"), 3,
                "11/1/25", "55", 0, 0.01),
      billing_file("05/05/25", "BIG", "RANGE", "DR WHO", 1000000),
      with_line(billing_file("1/5/2025", "M\x81LLER", "THERAPY", "DR WHO", 400), 1, "6/30/25", "",
                100, 100),
      with_line(billing_file("2/29/23", "M\x9aLLER", "THERAPY", "DR JONES", 80), 1, "13/01/25", "",
                0, 30),
  };
}


ReportFlowTest::ReportFlowTest() {
  // Has to be read before the move below, or the destructor would have no folder to go back to.
  previous_folder = std::filesystem::current_path();
  folder = make_temporary_folder("report");
  std::filesystem::current_path(folder);
  program = std::make_unique<report::Program>(screen, posix_file_system(), drives, today);
}

ReportFlowTest::~ReportFlowTest() {
  // Ends the program while its folder still exists; left to the member's own destruction, it would
  // end after this body had removed the folder.
  program.reset();
  std::filesystem::current_path(previous_folder);
  std::error_code ignored;
  // The error_code form reports a failed removal instead of throwing, and a throw out of a
  // destructor would end the test program.
  std::filesystem::remove_all(folder, ignored);
}

void ReportFlowTest::write_store(const std::vector<BillingFile>& files) {
  std::filesystem::create_directories(folder / "C");
  const std::vector<std::string> parts = part_bytes(files);
  for (std::size_t p = 0; p < parts.size(); ++p) {
    write_file_bytes(folder / "C" / report_part_names[p], parts[p]);
  }
  write_file_bytes(folder / "DRIVE.DAT", "C");
}

// Sets just one of the two results: running out of keys throws out of run_program, so outcome
// stays empty and waiting_in gets the last step noted. Keys left over from an earlier run are
// taken before the new ones.
ReportRun ReportFlowTest::run_keys(const std::string& keys) {
  console.type(keys);
  ReportRun result;
  report::Step current{report::StepKind::start_up};
  try {
    result.outcome = report::run_program(*program, current, [&current](const report::Step& step) {
      current = step;
    });
  } catch (const ScriptedConsole::KeysExhausted&) {
    result.waiting_in = current;
  }
  return result;
}

std::string ReportFlowTest::trimmed_row(int r) const {
  std::string text = row(r);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace claimpad::testing
