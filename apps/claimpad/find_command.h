// claimpad --find TEXT [DRIVE]: the billing files that match a text
// (store/file_finder.h), printed without the terminal.
//
// Standard output gets a header line (file, date, patient, provider,
// open_balance, matched) and one line per match in number order, every
// line tab-separated, texts without trailing blanks and the balance as
// 1234.50. DRIVE is A, B or C; without it, the drive that DRIVE.DAT names.
// Exit codes: 0 with matches, 1 with none, 2 when the store cannot be read
// (or the command line is wrong); why goes to standard error.
#pragma once

#include <cstdio>
#include <string_view>

namespace claimpad {

class DataDrives;
class FileSystem;

bool is_find_command(std::string_view option);

int run_find_command(int argc, char** argv, FileSystem& files, const DataDrives& drives,
                     std::FILE* out, std::FILE* err);

}  // namespace claimpad
