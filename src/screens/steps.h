// Every screen routine, one step of the loop in flow.h each, and the small
// routines that several screens share.
#pragma once

#include "screens/flow.h"
#include "screens/program.h"

namespace claimpad {

// Start-up, the data-drive prompt and quit (start_up.cpp).
Step start_up(Program& program);
Step ask_data_drive(Program& program);
Step quit_program(Program& program);

// Store opening and the main menu (main_menu.cpp).
Step open_billing_store(Program& program);
Step show_main_menu(Program& program);
Step main_menu_wait(Program& program);
// The drive prefix ("A:", "B:" or "C:") of a drive key, or empty for a key
// that names no drive.
std::string_view drive_prefix(unsigned char key);

// A new billing file: the header line and the account number (new_billing_file.cpp).
Step enter_new_billing_file(Program& program);

// Payment lines and running balances (payment_lines.cpp).
void draw_payment_table(Program& program);
Step enter_payment_line(Program& program, int k);
void recompute_balances(Program& program);
void show_out_of_range_bar(Program& program);
// balance k = balance k-1 - (insurance k + own payment k), in double
// precision, stored in single.
float next_balance(float previous, const PaymentLine& line);

// View and edit (view_billing_file.cpp).
Step view_billing_file(Program& program);
Step show_billing_file(Program& program);
Step show_action_bar(Program& program);
Step confirm_delete(Program& program);
Step edit_prompt(Program& program);

// The personal-data editor (personal_data.cpp).
Step edit_personal_data(Program& program);
Step personal_data_bar(Program& program);

// The search list (search_list.cpp).
Step show_search_list(Program& program);

// The colours every screen shares: white on blue for the screens, white on
// light red for the bars and messages over them.
inline constexpr ScreenColor screen_blue{15, 9};
inline constexpr ScreenColor bar_red{15, 12};

// Shared by the screens: cursor to a screen position, then print.
void print_at(Program& program, int row, int column, std::string_view text);
// The same closed with a line end, as a whole print statement is.
void print_line_at(Program& program, int row, int column, std::string_view text);

}  // namespace claimpad
