// The rounding to the cent in whole numbers against the rounding through
// the text, on any double and on values a few last places or a fraction of
// a cent from a cent: wherever the whole numbers decide they give the
// text's double (a zero never negative), they decide every value within a
// tenth of a cent of a cent below 2^30, and round_to_cent always gives the
// text's double; and the quick tests of an amount held at its cent, alone
// and in a run, agree.
//
// The first byte chooses the form of the rest: any eight bytes as a double,
// or a whole number of cents (six bytes) moved by up to 127 last places and
// by a fraction of a cent (one byte each).

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/amount.h"
#include "fuzz_target.h"

namespace {

using claimpad::fuzz::fuzz_check;
using claimpad::fuzz::FuzzInput;

std::uint64_t take_bytes(FuzzInput& input, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value |= static_cast<std::uint64_t>(input.take_byte()) << (8 * i);
  return value;
}

bool same(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const unsigned char form = input.take_byte();
  double value = 0;
  bool near_a_cent = false;
  if (form % 2 == 0) {
    value = std::bit_cast<double>(take_bytes(input, 8));
  } else {
    // Cents below 2^47, about 1.4 x 10^12 in size: the limit lies inside.
    const auto cents = static_cast<std::int64_t>(take_bytes(input, 6) & ((1ull << 47) - 1));
    const auto places = static_cast<std::int8_t>(input.take_byte());
    const auto fraction = static_cast<std::int8_t>(input.take_byte());  // in 1/256 of a cent
    value = static_cast<double>(form & 2 ? -cents : cents) / 100;
    for (int i = 0; i < (places < 0 ? -places : places); ++i) {
      value = std::nextafter(value, places < 0 ? -1e300 : 1e300);
    }
    value += fraction / 25600.0;
    near_a_cent = fraction > -25 && fraction < 25 && std::fabs(value) < 0x1p30;
  }
  if (!std::isfinite(value)) {
    fuzz_check(!claimpad::round_to_cent_exactly(value), "what is no number goes to the text");
    std::int64_t cents = 0;
    fuzz_check(!claimpad::held_amount_cents(value, cents), "what is no number is held by none");
    double run[] = {value, 1.0, 2.0};
    std::int64_t run_cents[3] = {};
    fuzz_check(!claimpad::held_amounts_cents(run, run_cents), "nor in a run");
    return 0;
  }
  const double text = claimpad::round_to_cent_through_text(value);
  const std::optional<double> exact = claimpad::round_to_cent_exactly(value);
  fuzz_check(!exact || same(*exact, text), "the whole numbers give the text's double");
  fuzz_check(exact || !near_a_cent, "a value near a cent is decided in whole numbers");
  fuzz_check(same(claimpad::round_to_cent(value), text), "round_to_cent gives the text's double");
  // Held at its cent and in range exactly when the text leaves it as it is
  // (a zero of either sign aside) and it is in range, with its own cents.
  std::int64_t cents = 0;
  const bool held = claimpad::held_amount_cents(value, cents);
  fuzz_check(held == (text == value && claimpad::amount_in_range(value)),
             "the held amounts are told exactly");
  fuzz_check(!held || cents == std::llround(value * 100), "a held amount's cents are its own");
  // Told in a run, at each of its three places, beside held amounts.
  for (std::size_t at = 0; at < 3; ++at) {
    double run[] = {0.1, -999999.99, 7.0};
    std::int64_t run_cents[3] = {};
    run[at] = value;
    const bool run_held = claimpad::held_amounts_cents(run, run_cents);
    fuzz_check(run_held == held && (!held || run_cents[at] == cents),
               "a run is held exactly when its amounts are, with their cents");
  }
  return 0;
}
