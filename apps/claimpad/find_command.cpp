#include "claimpad/find_command.h"

#include <optional>
#include <string>
#include <vector>

#include "core/failure.h"
#include "store/data_drive.h"
#include "store/drive_key.h"
#include "store/file_finder.h"
#include "store/file_system.h"
#include "store/store_reader.h"

namespace claimpad {

namespace {

constexpr int exit_matches = 0;
constexpr int exit_no_match = 1;
constexpr int exit_unread = 2;

// A stored text without the blanks (and NULs) that pad it.
std::string_view without_trailing_blanks(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

void print_match(std::FILE* out, const FoundFile& match) {
  const std::string line = std::to_string(match.number) + "\t" +
                           std::string(without_trailing_blanks(match.date)) + "\t" +
                           std::string(without_trailing_blanks(match.patient)) + "\t" +
                           std::string(without_trailing_blanks(match.provider)) + "\t" +
                           cents_text(match.open, false) + "\t" +
                           std::string(matched_name(match.field)) + "\n";
  std::fputs(line.c_str(), out);
}

}  // namespace

bool is_find_command(std::string_view option) { return option == "--find"; }

int run_find_command(int argc, char** argv, FileSystem& files, const DataDrives& drives,
                     std::FILE* out, std::FILE* err) {
  if (argc < 3 || argc > 4) {
    std::fputs("claimpad: --find takes a text and at most a drive (try --help)\n", err);
    return exit_unread;
  }
  const std::string_view text = argv[2];
  if (find_key(text).length == 0) {
    std::fputs("claimpad: --find needs a text that is not blank\n", err);
    return exit_unread;
  }
  if (text.size() > longest_find_text) {
    std::fprintf(err, "claimpad: a find text is at most %zu characters\n", longest_find_text);
    return exit_unread;
  }
  std::optional<int> drive;
  if (argc == 4) {
    drive = drive_of_argument(argv[3]);
    if (!drive) {
      std::fprintf(err, "claimpad: %s is no drive: give A, B or C\n", argv[3]);
      return exit_unread;
    }
  } else {
    drive = drive_of_key(peek_drive_file(files));
    if (!drive) {
      std::fprintf(err, "claimpad: %s names no data drive; give one: claimpad --find TEXT C\n",
                   drive_file_name);
      return exit_unread;
    }
  }
  std::vector<FoundFile> matches;
  try {
    StoreReader reader(files, drives);
    reader.open(std::string(1, static_cast<char>('A' + *drive)) + ":");
    matches = find_billing_files(reader, text);
  } catch (const RunTimeError& error) {
    std::string why = error.notice.empty() ? describe_cause(error.cause) : error.notice;
    if (why.empty()) why = "run-time error " + std::to_string(error.number);
    std::fprintf(err, "claimpad: the store cannot be read: %s\n", why.c_str());
    return exit_unread;
  }
  std::fputs("file\tdate\tpatient\tprovider\topen_balance\tmatched\n", out);
  for (const FoundFile& match : matches) print_match(out, match);
  return matches.empty() ? exit_no_match : exit_matches;
}

}  // namespace claimpad
