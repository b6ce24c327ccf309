// The way back to the main program: it is started in this program's place
// (the same process), and starts afresh at its main menu.
//
// The main program passes its own path in CLAIMPAD_PROGRAM when it hands
// over; without it, "claimpad" is looked up on PATH.
#pragma once

#include <string>

namespace claimpad::report {

// The program to start: CLAIMPAD_PROGRAM, or "claimpad".
std::string main_program();

// Starts it; returns only when the start failed, with errno set.
void start_main_program(const std::string& program);

}  // namespace claimpad::report
