// Part files made by hand for the end-to-end tests, byte for byte as the
// store lays them out, so a journey can start from a store the program did
// not write: texts padded with blanks, amounts as the machine's doubles.
#pragma once

#include <fstream>
#include <string>

namespace claimpad::e2e {

inline constexpr const char* part_names[] = {"PART11.CLM", "PART22.CLM", "PART33.CLM",
                                             "PART44.CLM", "PART55.CLM", "PART66.CLM"};

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A stored text: cut or filled with blanks to its width.
inline std::string text(std::string value, std::size_t width) {
  value.resize(width, ' ');
  return value;
}

inline std::string amount(double value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// The first part's record: header texts, total charges and payment line 1;
// the other parts of the file hold blanks and zeros.
inline std::string first_record(const std::string& date, const std::string& patient,
                                const std::string& provider, double charges,
                                const std::string& line_date, double insurance, double own) {
  return text(date, 9) + text(patient, 10) + text("CHECKUP", 20) + text(provider, 20) +
         amount(charges) + text(line_date, 10) + amount(insurance) + amount(own);
}

// Payment lines that hold nothing: a blank date and two zero payments each.
inline std::string blank_lines(int count) {
  std::string lines;
  for (int k = 0; k < count; ++k) lines += text("", 10) + amount(0) + amount(0);
  return lines;
}

}  // namespace claimpad::e2e
