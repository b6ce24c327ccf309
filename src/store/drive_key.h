// The data drives A:, B: and C:, and the key that chooses one.
//
// The drive key is one character: "a" or "A" is drive A, and so on; any
// other key names no drive. This is the one place that reads a drive letter,
// for the key typed at the prompt and for the "A:" of a file name alike.
#pragma once

#include <optional>
#include <string_view>

namespace claimpad {

inline constexpr int drive_count = 3;

// 0, 1 or 2 for drives A, B and C (either case), or nothing.
std::optional<int> drive_of_key(unsigned char key);

// "A:", "B:" or "C:" for a drive key, or empty for a key that names no drive.
std::string_view drive_prefix(unsigned char key);

// The drive a command-line argument names: "A", "b" or "C:".
std::optional<int> drive_of_argument(std::string_view argument);

// The drive of a file name's "A:" prefix, or nothing when it has none.
std::optional<int> drive_of_name(std::string_view name);

}  // namespace claimpad
