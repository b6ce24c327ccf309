#include "core/number_reader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>


namespace claimpad {

namespace {

constexpr bool is_blank(char c) { return c == ' '; }
constexpr bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t skip_blanks(std::string_view text, std::size_t at) {
  while (at < text.size() && is_blank(text[at])) ++at;
  return at;
}

// A run of plus and minus signs with blanks allowed around them; each minus
// flips the sign. Returns true when the run leaves the number negative.
bool read_signs(std::string_view text, std::size_t& at) {
  bool negative = false;
  at = skip_blanks(text, at);
  while (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    if (text[at] == '-') negative = !negative;
    at = skip_blanks(text, at + 1);
  }
  return negative;
}

// The value of one digit in `base`, or -1 when it is none.
int digit_value(char c, int base) {
  int value = -1;
  if (is_decimal_digit(c)) {
    value = c - '0';
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  }
  return value < base ? value : -1;
}

// "&H1F", "&O17", "&B101", "&17": a whole number taken modulo 65536 and read
// as a signed 16-bit value. The digits must run to the end of the item.
bool read_based_number(std::string_view item, double& value) {
  std::size_t at = 1;
  int base = 8;
  if (at < item.size()) {
    switch (item[at]) {
      case 'H': case 'h': base = 16; ++at; break;
      case 'O': case 'o': base = 8; ++at; break;
      case 'B': case 'b': base = 2; ++at; break;
      default: break;
    }
  }
  std::uint16_t accumulated = 0;
  for (; at < item.size(); ++at) {
    const int digit = digit_value(item[at], base);
    if (digit < 0) return false;
    accumulated = static_cast<std::uint16_t>(accumulated * base + digit);
  }
  value = static_cast<std::int16_t>(accumulated);
  return true;
}

// The digits of a decimal mantissa read as one whole number without its
// point. Leading zeros are not kept; the whole number must stay below 2^64,
// which also bounds it to twenty digits.
class Mantissa {
 public:
  // False once the digits reach 2^64.
  bool add(char c) {
    const unsigned digit = static_cast<unsigned>(c - '0');
    if (count_ == 0 && digit == 0) return true;
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    if (whole_ > (max - digit) / 10) return false;
    whole_ = whole_ * 10 + digit;
    digits_[count_++] = c;
    return true;
  }
  bool is_zero() const { return count_ == 0; }
  std::string_view digits() const { return {digits_.data(), count_}; }

 private:
  std::array<char, 20> digits_{};
  std::size_t count_ = 0;
  std::uint64_t whole_ = 0;
};

// The digits before the point, with thousands commas where a person writes
// them: a first group of one to three digits, then groups of exactly three,
// each after a comma ("1,500", "999,999"). Once a comma is used, only the
// point or the end of the item may follow the digits, so "1,5", "1234,567",
// ",500" and "1,500E2" are no numbers. False also when too large.
bool read_whole_digits(std::string_view item, std::size_t& at, Mantissa& mantissa) {
  std::size_t group = 0;  // digits since the start or the last comma
  bool grouped = false;
  for (; at < item.size(); ++at) {
    const char c = item[at];
    if (is_decimal_digit(c)) {
      if (!mantissa.add(c)) return false;
      ++group;
      continue;
    }
    if (c != ',') break;
    const bool group_fits = grouped ? group == 3 : group >= 1 && group <= 3;
    if (!group_fits) return false;
    grouped = true;
    group = 0;
  }
  if (!grouped) return true;
  return group == 3 && (at == item.size() || item[at] == '.');
}

// Reads the mantissa from `at`: digits, then an optional point and fraction.
// A fraction of zeros only adds nothing; any other fraction joins the
// mantissa and shifts it one decimal place per digit. False when too large.
bool read_mantissa(std::string_view item, std::size_t& at, Mantissa& mantissa, int& shift) {
  if (!read_whole_digits(item, at, mantissa)) return false;
  if (at >= item.size() || item[at] != '.') return true;
  const std::size_t fraction = ++at;
  bool zeros_only = true;
  for (; at < item.size() && is_decimal_digit(item[at]); ++at) {
    if (item[at] != '0') zeros_only = false;
  }
  if (zeros_only) return true;
  for (std::size_t i = fraction; i < at; ++i) {
    if (!mantissa.add(item[i])) return false;
    ++shift;
  }
  return true;
}

// An exponent letter counts only when something follows it in the item, so
// "12E" is refused and "12 E" ends at its blank.
bool exponent_follows(std::string_view item, std::size_t at) {
  at = skip_blanks(item, at);
  return at + 1 < item.size() && (item[at] == 'E' || item[at] == 'e');
}

// The exponent after its letter: signs, then digits (none meaning 0). Its
// size is capped far beyond the accepted range, so a long run of digits
// cannot overflow and is still refused.
long read_exponent(std::string_view item, std::size_t& at) {
  constexpr long cap = 1'000'000;
  const bool negative = read_signs(item, at);
  long exponent = 0;
  for (; at < item.size() && is_decimal_digit(item[at]); ++at) {
    if (exponent < cap) exponent = exponent * 10 + (item[at] - '0');
  }
  return negative ? -exponent : exponent;
}

// The digits times ten to `exponent`, rounded once to the nearest double.
// False when the result lies beyond the double range.
bool scaled_value(std::string_view digits, long exponent, double& value) {
  std::array<char, 40> text{};
  char* out = text.data();
  for (char c : digits) *out++ = c;
  *out++ = 'e';
  const auto written = std::to_chars(out, text.data() + text.size(), exponent);
  double result = 0;
  const auto parsed = std::from_chars(text.data(), written.ptr, result,
                                      std::chars_format::scientific);
  if (parsed.ec != std::errc{} || parsed.ptr != written.ptr || std::isinf(result)) return false;
  value = result;
  return true;
}

constexpr long lowest_total_exponent = -309;
constexpr long highest_total_exponent = 308;

bool read_decimal_number(std::string_view item, double& value) {
  std::size_t at = 0;
  const bool negative = read_signs(item, at);
  Mantissa mantissa;
  int shift = 0;
  if (!read_mantissa(item, at, mantissa, shift)) return false;

  double magnitude = 0;
  if (!mantissa.is_zero()) {
    long exponent = 0;
    if (exponent_follows(item, at)) {
      at = skip_blanks(item, at) + 1;
      exponent = read_exponent(item, at);
    }
    const long total = exponent - shift;
    if (total < lowest_total_exponent || total > highest_total_exponent) return false;
    if (!scaled_value(mantissa.digits(), total, magnitude)) return false;
  }

  // What follows the number: the end keeps it, a blank turns it into 0.
  if (at == item.size()) {
    value = negative ? -magnitude : magnitude;
    return true;
  }
  if (is_blank(item[at])) {
    value = 0;
    return true;
  }
  return false;
}

}  // namespace

bool read_number(std::string_view item, double& value) {
  if (item.empty()) {
    value = 0;
    return true;
  }
  if (item[0] == '&') return read_based_number(item, value);
  if (!read_decimal_number(item, value)) return false;
  if (value == 0) value = 0;  // a zero is never negative ("-", "-0")
  return true;
}

}  // namespace claimpad
