// Every screen routine of the main program, one step of the loop in flow.h
// each, and the small routines that several screens share. A new screen is
// one file (screen_*.cpp), one StepKind and one row of the table in flow.cpp.
#pragma once

#include <string_view>

#include "claimpad/flow.h"
#include "claimpad/program.h"

namespace claimpad {

// Start-up, the data-drive prompt and quit (screen_start_up.cpp).
Step start_up(Program& program, const Step& step);
Step ask_data_drive(Program& program, const Step& step);
Step quit_program(Program& program, const Step& step);

// Store opening and the main menu (screen_main_menu.cpp).
Step open_billing_store(Program& program, const Step& step);
Step show_main_menu(Program& program, const Step& step);
Step main_menu_wait(Program& program, const Step& step);

// A new billing file: the header line and the account number
// (screen_new_billing_file.cpp).
Step enter_new_billing_file(Program& program, const Step& step);

// Every field of a new billing file, up to its append, can be abandoned
// with Esc; nothing is written before the append, so a yes only goes back to
// the menu. The dates are real dates or empty.
inline constexpr std::string_view abandon_new_file_question = "ABANDON THIS NEW FILE? (Y/N)";
inline constexpr EntryRules new_file_field{false, abandon_new_file_question};
inline constexpr EntryRules new_file_date{true, abandon_new_file_question};

// Payment lines and running balances (screen_payment_lines.cpp). The step
// names the line and whether it belongs to a new billing file or an edit.
void draw_payment_table(Program& program);
Step enter_payment_line(Program& program, const Step& step);
void show_out_of_range_bar(Program& program);

// View and edit (screen_view_billing_file.cpp).
Step view_billing_file(Program& program, const Step& step);
Step show_billing_file(Program& program, const Step& step);
Step show_action_bar(Program& program, const Step& step);
Step confirm_delete(Program& program, const Step& step);
Step edit_prompt(Program& program, const Step& step);
// What the screens show for a damaged amount, and beside a billing file that
// holds one, in the bar colour.
inline constexpr std::string_view damaged_mark = "DAMAGED";
// An amount with its mask at the cursor; a damaged one (never shown as a
// number) is the damaged mark, at the right of the mask's width. Closed with
// a line end.
void print_amount_or_mark(Program& program, std::string_view mask, double amount, bool damaged);

// The personal-data editor (screen_personal_data.cpp).
Step edit_personal_data(Program& program, const Step& step);
Step personal_data_bar(Program& program, const Step& step);

// The follow-up editor, and the follow-up data on the view's rows 17-21
// (screen_follow_up.cpp).
Step edit_follow_up(Program& program, const Step& step);
Step follow_up_bar(Program& program, const Step& step);
void show_follow_up(Program& program);

// The search list (screen_search_list.cpp).
Step show_search_list(Program& program, const Step& step);

// Find by any text of a billing file (screen_find.cpp).
Step show_find(Program& program, const Step& step);

// Shared by the screens: cursor to a screen position, then print.
void print_at(Program& program, int row, int column, std::string_view text);
// The same closed with a line end, as a whole print statement is.
void print_line_at(Program& program, int row, int column, std::string_view text);

}  // namespace claimpad
