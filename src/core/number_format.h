// The number texts the screens show (part of the core library).
//
// Free format (format_free) is used for file and line numbers; a UsingMask
// (format_using) for amounts: the money mask "$###,###.##" for total charges
// and the amount mask "###,###.##" for payments and balances. Values arrive
// as doubles; a text shows the decimal expansion of the value held (an
// amount is held at a whole number of cents, see amount.h).
// No text has a blank before or after it beyond a mask's blank fill.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace claimpad {

inline constexpr std::string_view money_mask = "$###,###.##";
inline constexpr std::string_view amount_mask = "###,###.##";

// Fourteen significant digits of a value: value ~ 0.d1d2...d14 x 10^k.
// Zero has no digits (is_zero), k = 0 and no sign.
struct DecimalDigits {
  bool is_zero = true;
  bool negative = false;
  int k = 0;
  std::array<std::uint8_t, 14> digits{};  // d1..d14, each 0-9; d1 is never 0
};

// The digits every number text is made from: a 64-bit fixed-point
// working form whose dropped remainders can leave the fourteenth digit one
// low (1234.56005859375 gives 1234.5600585937).
DecimalDigits decimal_digits(double value);

// 1 to 31 characters: 0, 2.5, -3, 0.10000000149012, 1.2345678901234E13, 1E-16.
std::string format_free(double value);

// A mask read into its parts: the literal prefix, one numeric field and the
// literal suffix. The field is described by its width (every character of it),
// its integer places (each "#" before the point and each comma), its decimals
// (each "#" after the point) and whether it holds a comma before the point.
struct UsingMask {
  std::string prefix;
  std::string suffix;
  int width = 0;
  int integer_places = 0;
  int decimals = 0;
  bool commas = false;
};

// Reads a mask; one of 256 characters or more, or one without a numeric
// field, is RunTimeError 20.
UsingMask read_using_mask(std::string_view mask);

// Prefix, numeric field of exactly its width, suffix. A mask of 256
// characters or more, or one without a numeric field, is RunTimeError 20.
std::string format_using(std::string_view mask, double value);

// The value as a plain decimal text with exactly `decimals` digits after the
// point ("-1234.57", "0.01"; no commas, no blank fill, no overflow mark),
// rounded from its free-format digits exactly as a mask rounds them. This
// is what a mask of that many decimals shows, written out whole.
std::string rounded_decimal_text(double value, int decimals);

// The integer text of the main menu's count: "-" for a negative value,
// then the digits, built in `buffer`.
std::string_view format_integer(std::int16_t value, std::array<char, 8>& buffer);

}  // namespace claimpad
