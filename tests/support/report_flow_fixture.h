// The report program on the scripted console, in a fresh temporary folder
// that is the current folder for the test, with a hand-made store on drive
// C: the six part files written byte for byte from the field table, so a
// test can put into them what the main program never would (damaged
// amounts, parts of different lengths).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "report/report_flow.h"
#include "report/report_program.h"
#include "store/billing_file.h"
#include "support/scripted_console.h"
#include "support/stored_bytes.h"

namespace claimpad::testing {

// Twelve billing files with every case the reports must tell apart:
//   1 open 750.00, 62 days      2 open 374.50, "13/45/93" is no date
//   3 deleted                   4 in credit by 50.00
//   5 open 300.00, dated 2030   6 damaged: charges not a number
//   7 settled                   8 damaged: an own payment of 1E39
//   9 open 98,765.42, quoting   10 damaged: charges of 1,000,000.00
//  11 open 200.00, 424 days     12 open 50.00, "2/29/23" is no date
// "SMITH", "smith" and " Smith " are one patient, "DR JONES", " dr  jones"
// and "Dr  Jones" one provider, and so are the code page 437 "MüLLER" and
// "MÜLLER".
std::vector<BillingFile> mixed_store();

inline constexpr const char* report_part_names[] = {"PART11.CLM", "PART22.CLM", "PART33.CLM",
                                                    "PART44.CLM", "PART55.CLM", "PART66.CLM"};

// How a run of the loop stopped.
struct ReportRun {
  std::optional<report::Step> waiting_in;  // the step that asked for a key the script lacked
  std::optional<report::Outcome> outcome;  // the loop ended
};

class ReportFlowTest : public ::testing::Test {
 protected:
  // Today for every report test: 5 March 2026.
  static constexpr CalendarDate today{2026, 3, 5};

  ReportFlowTest();
  ~ReportFlowTest() override;

  // Writes the billing files as the store of drive C and chooses drive C.
  void write_store(const std::vector<BillingFile>& files);
  // Types the keys and runs the loop from the start-up until it ends or
  // waits for a key the script does not have.
  ReportRun run_keys(const std::string& keys);

  bool waiting_in(const ReportRun& run, report::StepKind kind) const {
    return run.waiting_in && run.waiting_in->kind == kind;
  }

  std::string dump() const { return screen_dump(screen); }
  std::string row(int r) const { return row_text(screen, r); }
  std::string text(int r, int c, int length) const { return text_at(screen, r, c, length); }
  // A row without its trailing blanks.
  std::string trimmed_row(int r) const;

  std::filesystem::path folder;
  std::filesystem::path previous_folder;
  ScriptedConsole console;
  TextScreen screen{console};
  DataDrives drives;
  std::unique_ptr<report::Program> program;
};

}  // namespace claimpad::testing
