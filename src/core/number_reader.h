// The number reader: the value of one item of a typed entry.
//
// A decimal item is read in the program's own loose way (runs of signs,
// blanks before an exponent, a blank that ends the item with the value 0,
// thousands commas in their usual places as in "1,500.32"), then its exact
// decimal value is rounded once to the nearest double. An item that starts
// with "&" is a 16-bit whole number in base 16, 8 or 2. Pure text in, a
// number out: the typed entries of the console use it, and so can anything
// else that reads an item.
#pragma once

#include <string_view>

namespace claimpad {

// The value of an item, or false when it is no number (the entry then asks
// again). An empty item is 0; a zero is never negative.
bool read_number(std::string_view item, double& value);

}  // namespace claimpad
