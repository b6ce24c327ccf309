// A store that another copy of the program holds. Its part files are locked
// while a copy works on them, so a second copy is refused with the numbered
// report of a failed open; that report alone cannot say why, so both
// programs say it in one line on standard error once the terminal is given
// back.
#pragma once

#include <string>
#include <string_view>

#include "core/failure.h"

namespace claimpad {

// Whether the failure's cause is a part file's lock that another copy holds.
bool held_by_another_copy(const SystemCause& cause);

// "claimpad: drive C (/home/ann/C) is in use: another copy of CLAIMPAD
// holds it", with a line end: the program's name, the drive of the prefix
// ("C:") and the folder of the locked part file.
std::string store_in_use_line(std::string_view program, std::string_view drive_prefix,
                              const SystemCause& cause);

}  // namespace claimpad
