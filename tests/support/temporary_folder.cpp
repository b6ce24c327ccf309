/*
 * Makes uniquely named scratch folders and moves whole files in and out of strings as raw bytes,
 * with no state kept between calls.
 */
#include "support/temporary_folder.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace claimpad::testing {

std::filesystem::path make_temporary_folder(const std::string& label) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / ("claimpad-" + label + "-XXXXXX")).string();
  // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer, and
  // pattern then holds the finished name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
  return pattern;
}

std::string read_file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file_bytes(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

}  // namespace claimpad::testing
