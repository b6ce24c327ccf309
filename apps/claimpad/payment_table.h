// Where the payment table stands on the screen: the entry of payment lines
// types into it and the view shows stored lines in it, so both read their
// rows and columns from here.
#pragma once

namespace claimpad {

// Payment line k stands on row 6 + k (rows 7 to 15).
constexpr int row_of_line(int k) { return 6 + k; }

inline constexpr int line_date_column = 4;
inline constexpr int check_number_column = 19;
inline constexpr int insurance_typed_column = 36;
inline constexpr int insurance_shown_column = 31;
inline constexpr int own_typed_column = 48;
inline constexpr int own_shown_column = 43;
inline constexpr int balance_column = 57;

}  // namespace claimpad
