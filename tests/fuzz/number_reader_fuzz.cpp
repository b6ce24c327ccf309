// The number reader on any item: it never fails in any other way than by
// refusing, a value it gives is a finite double and never a negative zero,
// a based number is a 16-bit whole number, and a plain decimal (digits, an
// optional point and sign) is the nearest double to its exact value, which
// is what strtod gives, whenever its digits fit the reader's mantissa.

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/number_reader.h"
#include "fuzz_target.h"

namespace {

using claimpad::fuzz::fuzz_check;

// A plain decimal "[-]digits[.digits]" as the reader sees it: its
// significant digits (a fraction of zeros only adds none) and the places
// its point shifts them by.
struct PlainDecimal {
  int digits = 0;
  int shift = 0;
};

std::optional<PlainDecimal> plain_decimal(std::string_view item) {
  std::size_t at = item.rfind('-', 0) == 0 ? 1 : 0;
  const std::size_t whole_start = at;
  while (at < item.size() && item[at] >= '0' && item[at] <= '9') ++at;
  std::string digits(item.substr(whole_start, at - whole_start));
  PlainDecimal plain;
  if (at < item.size() && item[at] == '.') {
    const std::size_t fraction_start = ++at;
    while (at < item.size() && item[at] >= '0' && item[at] <= '9') ++at;
    const std::string_view fraction = item.substr(fraction_start, at - fraction_start);
    if (fraction.find_first_not_of('0') != std::string_view::npos) {
      digits += fraction;
      plain.shift = static_cast<int>(fraction.size());
    }
  }
  if (at != item.size() || at == whole_start || item.substr(whole_start) == ".") {
    return std::nullopt;
  }
  const std::size_t first = digits.find_first_not_of('0');
  plain.digits = first == std::string::npos ? 0 : static_cast<int>(digits.size() - first);
  return plain;
}

// Whether the reader must take it: nineteen digits always stay below 2^64,
// and a point shifting them 309 places at most stays within its exponents.
bool must_be_read(const PlainDecimal& plain) {
  return plain.digits == 0 || (plain.digits <= 19 && plain.shift <= 309);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string item(reinterpret_cast<const char*>(data), size);
  double value = 12345.0;
  const bool read = claimpad::read_number(item, value);
  double again = -1;
  fuzz_check(claimpad::read_number(item, again) == read, "the same item reads the same way");
  const std::optional<PlainDecimal> plain = plain_decimal(item);
  fuzz_check(read || !plain || !must_be_read(*plain), "a plain decimal that fits is read");
  if (!read) return 0;

  fuzz_check(again == value, "the same item gives the same value");
  fuzz_check(std::isfinite(value), "a value read is finite");
  fuzz_check(value != 0 || !std::signbit(value), "a zero is never negative");
  if (!item.empty() && item[0] == '&') {
    fuzz_check(value == std::trunc(value) && value >= -32768 && value <= 32767,
               "a based number is a 16-bit whole number");
  }
  if (plain) {
    const double nearest = std::strtod(item.c_str(), nullptr);
    fuzz_check(value == nearest || (value == 0 && nearest == 0),
               "a plain decimal is the nearest double to its exact value");
  }
  return 0;
}
