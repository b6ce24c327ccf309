// CSV text read back into its cells, as an RFC 4180 reader does: fields
// separated by commas, a quoted field holding commas, quotes (doubled) and
// line ends, and rows ended by CR LF or LF. A test compares cells this way,
// whatever quoting the writer chose.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace claimpad::testing {

std::vector<std::vector<std::string>> read_csv(std::string_view text);

}  // namespace claimpad::testing
