/*
 * Searches one drive's store for a text and prints what matches. The arguments are checked first,
 * then the drive is settled and the store opened and searched; only when all reading has succeeded
 * does anything go to `out`. A refusal or a read failure therefore leaves `out` empty and puts its
 * reason on `err`.
 */
#include "claimpad/find_command.h"

#include <optional>
#include <string>
#include <vector>

#include "claimpad/command_drive.h"
#include "core/failure.h"
#include "store/data_drive.h"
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
  // The program name and the option count too, so 3 means a text alone and 4 a text with a drive.
  if (argc < 3 || argc > 4) {
    std::fputs("claimpad: --find takes a text and at most a drive (try --help)\n", err);
    return exit_unread;
  }
  const std::string_view text = argv[2];
  // Blankness is judged by the key made from the text, not by the text as typed.
  if (find_key(text).length == 0) {
    std::fputs("claimpad: --find needs a text that is not blank\n", err);
    return exit_unread;
  }
  if (text.size() > longest_find_text) {
    std::fprintf(err, "claimpad: a find text is at most %zu characters\n", longest_find_text);
    return exit_unread;
  }
  // Declared outside the guard because the printing comes after it.
  std::vector<FoundFile> matches;
  // DRIVE.DAT is read inside the same guard as the store: one that cannot
  // be read is a refusal like an unreadable part.
  try {
    const std::optional<int> drive =
        command_drive(argc == 4 ? argv[3] : nullptr, files, "--find TEXT", err);
    if (!drive) return exit_unread;
    StoreReader reader(files, drives);
    // The store is opened by a drive prefix: drive 2 becomes "C:".
    reader.open(std::string(1, static_cast<char>('A' + *drive)) + ":");
    matches = find_billing_files(reader, text);
  } catch (const RunTimeError& error) {
    std::fprintf(err, "claimpad: the store cannot be read: %s\n", failure_reason(error).c_str());
    return exit_unread;
  }
  // The header is printed even when nothing matched, so a script always finds the columns and
  // learns of an empty result from exit code 1.
  std::fputs("file\tdate\tpatient\tprovider\topen_balance\tmatched\n", out);
  for (const FoundFile& match : matches) print_match(out, match);
  return matches.empty() ? exit_no_match : exit_matches;
}

}  // namespace claimpad
