// claimpad --check [DRIVE] and claimpad --repair [DRIVE]: the store of a
// drive looked at, or mended, without the terminal.
//
// DRIVE is A, B or C (either case, a colon after it allowed); without it,
// the drive that DRIVE.DAT names, read without making or changing it.
// --check prints the store's state on standard output (each part's length
// and records, whether they agree, the journal, the damaged amounts) and
// never writes; it exits 0 for a sound store only, 1 for a store with
// damage, 2 when the store cannot be checked. --repair copies the parts to
// a dated backup folder in the drive's folder, then cuts every part to the
// records all six hold whole, and says what it kept and what it moved
// aside (and which damaged amounts remain: it changes no amount); it exits
// 0 once the parts agree, 2 when it could not repair. Why a store cannot
// be had goes to standard error.
#pragma once

#include <cstdio>
#include <string_view>

namespace claimpad {

class DataDrives;
class FileSystem;

// Whether the option starts one of the two.
bool is_store_command(std::string_view option);

// Runs the command of argv[1] with the arguments after it; the exit code.
int run_store_command(int argc, char** argv, FileSystem& files, const DataDrives& drives,
                      std::FILE* out, std::FILE* err);

}  // namespace claimpad
