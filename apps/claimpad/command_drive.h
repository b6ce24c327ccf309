// The drive of a command that runs without the terminal (--check, --repair,
// --find): the one its argument names, or else the one DRIVE.DAT names,
// read without making or changing it.
#pragma once

#include <cstdio>
#include <optional>
#include <string_view>

namespace claimpad {

class FileSystem;

// 0, 1 or 2 for drives A, B and C; nothing once the refusal is on `err`:
// an argument that names no drive, or, without one (`argument` null), a
// DRIVE.DAT that names none, with the way to give one
// ("claimpad <usage> C").
std::optional<int> command_drive(const char* argument, FileSystem& files, std::string_view usage,
                                 std::FILE* err);

}  // namespace claimpad
