// Billing files as the six part files hold them, made by hand: the
// records encoded byte for byte from the field table, so a test can put
// into a store what the main program never would (damaged amounts, parts of
// different lengths).
#pragma once

#include <string>
#include <vector>

#include "store/billing_file.h"

namespace claimpad::testing {

// A billing file with the header texts and charges given and no payment
// lines; lines are added with with_line.
BillingFile billing_file(const std::string& date, const std::string& patient,
                         const std::string& reason, const std::string& provider,
                         double total_charges, const std::string& account = "");
BillingFile with_line(BillingFile file, int k, const std::string& date, const std::string& check,
                      double insurance, double own);
// A deleted billing file, as the main program leaves one: blanks and zeros.
BillingFile deleted_file();

// The bytes of the six records of each file, part by part, encoded as the
// store encodes them (texts cut or padded with blanks, amounts as doubles).
std::vector<std::string> part_bytes(const std::vector<BillingFile>& files);

}  // namespace claimpad::testing
