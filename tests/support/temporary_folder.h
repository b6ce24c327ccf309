// Scratch folders for tests, and the whole bytes of the files in them. Each
// test makes its own folder, so tests of the store may run side by side.
#pragma once

#include <filesystem>
#include <string>

namespace claimpad::testing {

// Makes a fresh, empty folder "claimpad-<label>-XXXXXX" in the system's
// temporary folder; throws when none can be made.
std::filesystem::path make_temporary_folder(const std::string& label);

// Every byte of a file; empty when it cannot be read.
std::string read_file_bytes(const std::filesystem::path& path);
// Replaces a file's content (making the file when it is missing).
void write_file_bytes(const std::filesystem::path& path, const std::string& content);

}  // namespace claimpad::testing
