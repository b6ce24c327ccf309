#include "core/number_format.h"

#include <bit>
#include <cstdint>
#include <string>

#include "core/failure.h"

namespace claimpad {

namespace {

constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;
constexpr int fraction_bits = 52;
constexpr int exponent_bias = 1022;  // makes M / 2^64 lie in [0.5, 1)
constexpr int significant_digits = 14;
constexpr std::size_t longest_mask = 255;

// Shifts M left until its top bit is set, keeping M / 2^64 x 2^e unchanged.
void normalize(std::uint64_t& m, int& e) {
  while ((m & top_bit) == 0) {
    m <<= 1;
    --e;
  }
}

// The next decimal digit of the fraction M / 2^64: the part of 10 x M above
// 64 bits; the low 64 bits stay behind for the digits after it.
int next_digit(std::uint64_t& m) {
  const unsigned __int128 product = static_cast<unsigned __int128>(m) * 10;
  m = static_cast<std::uint64_t>(product);
  return static_cast<int>(product >> 64);
}

// Brings e to 0 by scaling M by powers of ten (counted in k) and of two. The
// remainders of the divisions are dropped on purpose: the digit strings the
// texts have always shown come from this truncating working form.
void scale_to_unit(std::uint64_t& m, int& e, int& k) {
  while (e != 0) {
    if (e > 0) {
      m /= 10;
      ++k;
      normalize(m, e);
    } else if (e >= -3) {
      m /= 2;
      ++e;
    } else {
      m /= 16;
      e += 4;
      m *= 10;
      --k;
      normalize(m, e);
    }
  }
}

// Rounds d1..d14 on d15, carrying through 9s; a carry out of d1 leaves
// 1 followed by thirteen 0s one decade higher.
void round_on_fifteenth(DecimalDigits& out, int fifteenth) {
  if (fifteenth < 5) return;
  int i = significant_digits - 1;
  while (i >= 0 && out.digits[i] == 9) out.digits[i--] = 0;
  if (i >= 0) {
    ++out.digits[i];
  } else {
    out.digits[0] = 1;
    ++out.k;
  }
}

// Appends digits[from, to) of the value as characters.
void append_digits(std::string& text, const DecimalDigits& d, int from, int to) {
  for (int i = from; i < to; ++i) text += static_cast<char>('0' + d.digits[i]);
}

// Removes trailing 0 digits after the point, and the point itself when no
// digit follows it.
void trim_fraction(std::string& text) {
  if (text.find('.') == std::string::npos) return;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
}

// A number in the form the mask formatting works on: digit string S with I
// digits before the point and F after it (I + F is the length of S).
struct DigitString {
  bool negative = false;
  std::string digits;
  int integer_count = 0;
  int fraction_count = 0;
};

// Reads a free-format text, moving the point by its exponent part so that
// S holds every digit of the plain decimal form.
DigitString read_free_text(const std::string& text) {
  DigitString s;
  std::size_t i = 0;
  if (text[i] == '-') {
    s.negative = true;
    ++i;
  }
  bool after_point = false;
  for (; i < text.size() && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      after_point = true;
      continue;
    }
    s.digits += text[i];
    ++(after_point ? s.fraction_count : s.integer_count);
  }
  if (i < text.size()) {  // the exponent part
    ++i;
    const bool minus = i < text.size() && text[i] == '-';
    if (minus) ++i;
    const int shift = (minus ? -1 : 1) * std::stoi(text.substr(i));
    s.integer_count += shift;
    s.fraction_count -= shift;
  }
  if (s.integer_count < 0) {
    s.digits.insert(0, static_cast<std::size_t>(-s.integer_count), '0');
    s.integer_count = 0;
  }
  if (s.fraction_count < 0) {
    s.digits.append(static_cast<std::size_t>(-s.fraction_count), '0');
    s.fraction_count = 0;
  }
  return s;
}

// Whether cutting S after `keep` digits rounds up. A 5 followed by a 0 keeps;
// a 5 that is the last digit of the text always rounds up (away from zero),
// so an amount held exactly on a half cent shows the same every time.
bool rounds_up(const std::string& digits, std::size_t keep) {
  const char dropped = digits[keep];
  if (dropped != '5') return dropped > '5';
  if (keep + 1 == digits.size()) return true;
  return digits[keep + 1] != '0';
}

// Brings the decimals of S to exactly `decimals`.
void fit_decimals(DigitString& s, int decimals) {
  if (s.fraction_count < decimals) {
    s.digits.append(static_cast<std::size_t>(decimals - s.fraction_count), '0');
  } else if (s.fraction_count > decimals) {
    const std::size_t keep = static_cast<std::size_t>(s.integer_count + decimals);
    const bool up = rounds_up(s.digits, keep);
    s.digits.resize(keep);
    if (up) {
      std::size_t i = keep;
      while (i > 0 && s.digits[i - 1] == '9') s.digits[--i] = '0';
      if (i > 0) {
        ++s.digits[i - 1];
      } else {
        s.digits.insert(s.digits.begin(), '1');
        ++s.integer_count;
      }
    }
  }
  s.fraction_count = decimals;
}

// The integer part as the field shows it: overflow marks when the digits do
// not fit, a lone 0 when there are none, commas only when they fit too.
std::string integer_part(const DigitString& s, const UsingMask& mask) {
  const int count = s.integer_count;
  if (count > mask.integer_places) {
    return std::string(static_cast<std::size_t>(mask.integer_places), '%');
  }
  if (count == 0) return mask.integer_places > 0 ? "0" : "";
  const std::string digits = s.digits.substr(0, static_cast<std::size_t>(count));
  const bool grouped = mask.commas && count + (count - 1) / 3 <= mask.integer_places;
  if (!grouped) return digits;
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0 && (count - i) % 3 == 0) text += ',';
    text += digits[static_cast<std::size_t>(i)];
  }
  return text;
}

// The field of exactly mask.width characters, built from its right end.
std::string build_field(const DigitString& s, const UsingMask& mask) {
  std::string right;
  if (mask.decimals > 0) {
    // Appended rather than "." + substr: GCC 12 at -O3 takes the insert at
    // the front of the temporary for an overlapping copy (-Wrestrict).
    right += '.';
    right.append(s.digits, static_cast<std::size_t>(s.integer_count));
  }
  std::string left = integer_part(s, mask);
  const std::size_t width = static_cast<std::size_t>(mask.width);
  const std::size_t room = width - right.size();
  if (s.negative) {
    if (left.size() < room) {
      left.insert(left.begin(), '-');
    } else {
      std::string field = left + right;
      field[0] = '%';  // no place for the sign: the mark shows it is lost
      return field;
    }
  }
  return std::string(room - left.size(), ' ') + left + right;
}

bool is_field_start(std::string_view mask, std::size_t i) {
  if (mask[i] == '#') return true;
  return mask[i] == '.' && i + 1 < mask.size() && mask[i + 1] == '#';
}

}  // namespace

DecimalDigits decimal_digits(double value) {
  DecimalDigits out;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const int biased = static_cast<int>((bits >> fraction_bits) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << fraction_bits) - 1);
  if (biased == 0 && fraction == 0) return out;

  out.is_zero = false;
  out.negative = (bits >> 63) != 0;
  std::uint64_t m = fraction << (63 - fraction_bits);
  int e;
  if (biased == 0) {  // subnormal: no hidden bit, the smallest exponent
    e = 1 - exponent_bias;
    normalize(m, e);
  } else {
    m |= top_bit;
    e = biased - exponent_bias;
  }
  scale_to_unit(m, e, out.k);

  int first = next_digit(m);
  while (first == 0) {  // d1 is the first non-zero digit
    --out.k;
    first = next_digit(m);
  }
  out.digits[0] = static_cast<std::uint8_t>(first);
  for (int i = 1; i < significant_digits; ++i) {
    out.digits[i] = static_cast<std::uint8_t>(next_digit(m));
  }
  round_on_fifteenth(out, next_digit(m));
  return out;
}

std::string format_free(double value) {
  const DecimalDigits d = decimal_digits(value);
  if (d.is_zero) return "0";
  std::string text = d.negative ? "-" : "";
  if (d.k >= significant_digits || d.k < -significant_digits) {
    append_digits(text, d, 0, 1);
    text += '.';
    append_digits(text, d, 1, significant_digits);
    trim_fraction(text);
    const int exponent = d.k - 1;
    text += 'E';
    if (exponent < 0) text += '-';
    text += std::to_string(exponent < 0 ? -exponent : exponent);
    return text;
  }
  if (d.k <= 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-d.k), '0');
    append_digits(text, d, 0, significant_digits);
  } else {
    append_digits(text, d, 0, d.k);
    text += '.';
    append_digits(text, d, d.k, significant_digits);
  }
  trim_fraction(text);
  return text;
}

UsingMask read_using_mask(std::string_view mask) {
  if (mask.size() > longest_mask) raise_error(20, ErrorSite::format_using);
  std::size_t i = 0;
  while (i < mask.size() && !is_field_start(mask, i)) ++i;
  if (i == mask.size()) raise_error(20, ErrorSite::format_using);

  UsingMask out;
  out.prefix = std::string(mask.substr(0, i));
  bool after_point = false;
  for (; i < mask.size(); ++i) {
    const char c = mask[i];
    if (c == '#') {
      ++(after_point ? out.decimals : out.integer_places);
    } else if (c == ',' && !after_point) {
      ++out.integer_places;
      out.commas = true;
    } else if (c == '.' && !after_point) {
      after_point = true;
    } else {
      break;  // a comma or a second point after the point ends the field
    }
    ++out.width;
  }
  out.suffix = std::string(mask.substr(i));
  return out;
}

std::string format_using(std::string_view mask, double value) {
  const UsingMask parts = read_using_mask(mask);
  DigitString s = read_free_text(format_free(value));
  fit_decimals(s, parts.decimals);
  return parts.prefix + build_field(s, parts) + parts.suffix;
}

std::string rounded_decimal_text(double value, int decimals) {
  DigitString s = read_free_text(format_free(value));
  fit_decimals(s, decimals);
  std::string text = s.negative ? "-" : "";
  const std::string_view digits = s.digits;
  const std::size_t integers = static_cast<std::size_t>(s.integer_count);
  if (integers == 0) {
    text += '0';
  } else {
    text += digits.substr(0, integers);
  }
  if (decimals > 0) {
    text += '.';
    text += digits.substr(integers);
  }
  return text;
}

std::string_view format_integer(std::int16_t value, std::array<char, 8>& buffer) {
  int magnitude = value < 0 ? -static_cast<int>(value) : value;
  std::size_t start = buffer.size();
  do {
    buffer[--start] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) buffer[--start] = '-';
  return {buffer.data() + start, buffer.size() - start};
}

}  // namespace claimpad
