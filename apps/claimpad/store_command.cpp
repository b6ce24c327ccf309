/*
 * Runs the two store options of the command line, one that reports on a drive's store and one that
 * repairs it. run_store_command settles the drive and its folder first, then hands both to check
 * or repair, which print to out and return the exit code; refusals and run-time errors go to err
 * instead. The judging and mending happen in check_store and repair_store, and the code here turns
 * their reports into text. A repair ends with a fresh check_store, so the damaged amounts it lists
 * are those still there afterwards.
 */
#include "claimpad/store_command.h"

#include <ctime>
#include <optional>
#include <string>

#include "claimpad/command_drive.h"
#include "core/failure.h"
#include "store/billing_file.h"
#include "store/billing_layout.h"
#include "store/data_drive.h"
#include "store/file_system.h"
#include "store/journal.h"
#include "store/store_check.h"

namespace claimpad {

namespace {

// A finished check gives 0 or 1 by its verdict, and a finished repair gives 0. The 2 means the
// command was not carried through: too many arguments, no drive, no folder or a run-time error.
constexpr int exit_sound = 0;
constexpr int exit_damaged = 1;
constexpr int exit_unchecked = 2;

constexpr std::string_view check_option = "--check";
constexpr std::string_view repair_option = "--repair";

std::string billing_files_text(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " billing file" : " billing files");
}

// Every kind other than the total charges and the insurance payment is worded as an own payment,
// so a new kind of amount needs its own case here.
std::string field_text(const DamagedAmount& amount) {
  switch (amount.kind) {
    case FieldKind::total_charges: return "total charges";
    case FieldKind::line_insurance: return "line " + std::to_string(amount.line) + " insurance";
    default: return "line " + std::to_string(amount.line) + " own payment";
  }
}

void print_parts(std::FILE* out, const StoreShape& shape) {
  // The seventh part is told only when it is there: a store without it has
  // no follow-up data, which is no damage.
  const int shown = shape.follow_up.missing ? part_count : most_parts;
  for (int i = 0; i < shown; ++i) {
    const PartShape& part = shape.part(i);
    if (part.missing) {
      std::fprintf(out, "  %s  missing\n", layout_of(i).name);
    } else {
      std::fprintf(out, "  %s  %10llu bytes  %s%s\n", layout_of(i).name,
                   static_cast<unsigned long long>(part.length), describe_part(shape, i).c_str(),
                   i == follow_up_index && part.length == 0 ? " (no follow-up data)" : "");
    }
  }
}

void print_damaged(std::FILE* out, const std::vector<DamagedAmount>& damaged) {
  if (damaged.empty()) {
    std::fputs("Damaged amounts: none\n", out);
    return;
  }
  // The count is of all the damaged amounts, while the list below stops at 20: with 23 of them, 20
  // lines are followed by "and 3 more".
  std::fprintf(out, "Damaged amounts: %zu (the programs take a billing file that holds one as damaged)\n",
               damaged.size());
  constexpr std::size_t shown = 20;
  for (std::size_t i = 0; i < damaged.size() && i < shown; ++i) {
    std::fprintf(out, "  billing file %llu: %s is %g\n",
                 static_cast<unsigned long long>(damaged[i].billing_file),
                 field_text(damaged[i]).c_str(), damaged[i].value);
  }
  if (damaged.size() > shown) std::fprintf(out, "  and %zu more\n", damaged.size() - shown);
}

int check(FileSystem& files, const std::string& folder, const std::string& shown, char drive,
          std::FILE* out) {
  const StoreReport report = check_store(files, folder);
  std::fprintf(out, "Store on drive %c, in %s:\n", drive, shown.c_str());
  // An empty store is sound and returns here, before the parts are listed; otherwise each of them
  // would be told as missing.
  if (report.empty()) {
    std::fputs("No part files yet: an empty store.\nState: sound\n", out);
    return exit_sound;
  }
  print_parts(out, report.shape);
  // Once the parts agree, the record count of the first one speaks for them all, so it can be
  // given as the number of billing files.
  if (report.shape.agrees()) {
    std::fprintf(out, "Parts: they agree: %s\n",
                 billing_files_text(report.shape.parts[0].records).c_str());
    if (report.beyond_limit()) {
      std::fprintf(out, "Limit: more than the %d billing files a store holds; claimpad and "
                        "tallyrun stop on it with run-time error 34\n", max_billing_files);
    }
  } else {
    std::fprintf(out, "Parts: they disagree: %s\n",
                 describe_disagreement(report.shape, shown).c_str());
  }
  switch (report.journal) {
    case JournalState::none: std::fputs("Journal: none\n", out); break;
    case JournalState::torn:
      std::fprintf(out, "Journal: %s is not whole (cut short before any part was touched); "
                        "the next start discards it\n", journal_name);
      break;
    case JournalState::whole:
      std::fprintf(out, "Journal: %s holds a save that did not finish; the next start rolls "
                        "it back", journal_name);
      // after_rollback is read only for a whole journal and must hold a value then. The count is
      // added only when the rolled-back parts would agree, since otherwise no single number
      // describes them.
      if (report.after_rollback->agrees()) {
        std::fprintf(out, " to %s",
                     billing_files_text(report.after_rollback->parts[0].records).c_str());
      }
      std::fputs("\n", out);
      break;
    case JournalState::unusable:
      std::fprintf(out, "Journal: %s fits no save of this store, so no start rolls it back and "
                        "claimpad refuses the store: %s\n", journal_name,
                   report.journal_fault.c_str());
      break;
  }
  print_damaged(out, report.damaged);
  if (report.sound()) {
    std::fputs("State: sound\n", out);
    return exit_sound;
  }
  std::fputs("State: not sound", out);
  // The journal is looked at before the parts, because an unfinished save can itself be why the
  // parts disagree, and a start that rolls it back comes before cutting records. When no branch
  // applies, as with damaged amounts alone, the line ends without advice.
  if (report.journal == JournalState::whole) {
    std::fputs("; start claimpad on this drive to roll the unfinished save back", out);
  } else if (report.journal == JournalState::unusable) {
    std::fprintf(out, "; claimpad --repair %c sets the journal aside into a backup and keeps %s",
                 drive, billing_files_text(report.shape.kept_records()).c_str());
  } else if (!report.shape.agrees() || report.beyond_limit()) {
    std::fprintf(out, "; claimpad --repair %c keeps %s", drive,
                 billing_files_text(report.shape.kept_records()).c_str());
  }
  std::fputs("\n", out);
  return exit_damaged;
}

// "47 bytes", "93 bytes (1 record)", "118 bytes (1 record and 40 bytes)".
std::string moved_text(std::uint64_t bytes, int record_length) {
  std::string text = std::to_string(bytes) + " bytes";
  // With records of 50 bytes, 118 bytes give 2 records and a rest of 18, told as "118 bytes (2
  // records and 18 bytes)". Less than one record is told in bytes alone. The record length must
  // not be 0, as it divides.
  const std::uint64_t records = bytes / static_cast<std::uint64_t>(record_length);
  const std::uint64_t rest = bytes % static_cast<std::uint64_t>(record_length);
  if (records == 0) return text;
  text += " (" + std::to_string(records) + (records == 1 ? " record" : " records");
  if (rest != 0) text += " and " + std::to_string(rest) + " bytes";
  return text + ")";
}

// BACKUP-YYYYMMDD-HHMMSS in the drive's folder, with -2, -3 ... after it
// when two repairs fall in one second.
std::string backup_name(FileSystem& files, const std::string& folder) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // The stamp takes 22 characters and the closing null, so 32 bytes hold it; a longer pattern must
  // still fit.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "BACKUP-%Y%m%d-%H%M%S", &local);
  std::string name = stamp;
  for (int n = 2; files.exists(in_folder(folder, name)); ++n) {
    name = std::string(stamp) + "-" + std::to_string(n);
  }
  return name;
}

int repair(FileSystem& files, const std::string& folder, const std::string& shown, char drive,
           std::FILE* out) {
  // The name is picked before the repair starts, from what is in the folder at that moment; here
  // it is only chosen, not created.
  const RepairReport report = repair_store(files, folder, backup_name(files, folder));
  std::fprintf(out, "Store on drive %c, in %s:\n", drive, shown.c_str());
  // An empty backup folder in the report stands for a repair that had nothing to do.
  if (report.backup_folder.empty()) {
    std::fputs("The parts agree and no save is unfinished: nothing to repair.\n", out);
  } else {
    std::fprintf(out, "Backup: %s%s, holding", shown.c_str(),
                 report.backup_folder.substr(folder.size() + 1).c_str());
    for (const std::string& name : report.backed_up) std::fprintf(out, " %s", name.c_str());
    std::fputs("\n", out);
    if (report.journal == JournalState::whole) {
      std::fputs("Journal: a save that did not finish was rolled back\n", out);
    } else if (report.journal == JournalState::torn) {
      std::fputs("Journal: one that was not whole was discarded\n", out);
    } else if (report.journal == JournalState::unusable) {
      std::fputs("Journal: one that fits no save of this store was set aside, not rolled back\n",
                 out);
    }
    for (int i = 0; i < part_count; ++i) {
      if (report.made[i]) std::fprintf(out, "Made: %s (missing), empty\n", part_files[i].name);
    }
    std::fprintf(out, "Kept: %s", billing_files_text(report.kept).c_str());
    if (report.kept > 0) {
      std::fprintf(out, ", records 1 to %llu of every part",
                   static_cast<unsigned long long>(report.kept));
    }
    std::fputs("\nMoved aside into the backup:", out);
    // Tells whether a part has been printed yet: it puts the semicolon before the second and later
    // ones, and picks "nothing" when none was moved. The follow-up part is outside part_files, so
    // it is added after the loop.
    bool any = false;
    for (int i = 0; i < part_count; ++i) {
      if (report.moved_aside[i] == 0) continue;
      std::fprintf(out, "%s %s %s", any ? ";" : "", part_files[i].name,
                   moved_text(report.moved_aside[i], part_files[i].record_length).c_str());
      any = true;
    }
    if (report.follow_up_cut != 0) {
      std::fprintf(out, "%s %s %s", any ? ";" : "", follow_up_part.name,
                   moved_text(report.follow_up_cut, follow_up_part.record_length).c_str());
      any = true;
    }
    std::fputs(any ? "\n" : " nothing\n", out);
    if (report.follow_up_padded != 0) {
      std::fprintf(out, "Follow-up data: %s given %llu blank records, one per billing file kept\n",
                   follow_up_part.name, static_cast<unsigned long long>(report.follow_up_padded));
    }
  }
  // This check also runs when there was nothing to repair. Amounts still damaged are listed but
  // leave the exit code at 0.
  const StoreReport after = check_store(files, folder);
  if (!after.damaged.empty()) {
    print_damaged(out, after.damaged);
    std::fputs("(A repair does not change amounts.)\n", out);
  }
  return exit_sound;
}

}  // namespace

bool is_store_command(std::string_view option) {
  return option == check_option || option == repair_option;
}

// Needs argv[1] to be present and accepted by is_store_command, because any option other than
// --check runs the repair.
int run_store_command(int argc, char** argv, FileSystem& files, const DataDrives& drives,
                      std::FILE* out, std::FILE* err) {
  const std::string_view option = argv[1];
  if (argc > 3) {
    std::fprintf(err, "claimpad: %s takes at most a drive (try --help)\n", argv[1]);
    return exit_unchecked;
  }
  try {
    const std::optional<int> drive =
        command_drive(argc == 3 ? argv[2] : nullptr, files, option, err);
    if (!drive) return exit_unchecked;
    // Drives count from 0, so 0 is A and 2 is C.
    const char letter = static_cast<char>('A' + *drive);
    const std::string folder = drives.folder_of(*drive);
    if (!files.exists(folder)) {
      std::fprintf(err, "claimpad: no store on drive %c: %s does not exist\n", letter,
                   folder.c_str());
      return exit_unchecked;
    }
    const std::string shown = folder.back() == '/' ? folder : folder + "/";
    return option == check_option ? check(files, folder, shown, letter, out)
                                  : repair(files, folder, shown, letter, out);
  } catch (const RunTimeError& error) {
    // A cause without a description falls back to the error number, so the message always gives
    // some reason. Only RunTimeError is caught; other exceptions pass on to the caller.
    std::string why = describe_cause(error.cause);
    if (why.empty()) why = "run-time error " + std::to_string(error.number);
    std::fprintf(err, "claimpad: the store cannot be %s: %s\n",
                 option == check_option ? "checked" : "repaired", why.c_str());
    return exit_unchecked;
  }
}

}  // namespace claimpad
