// Find: the billing files whose texts contain what a letter or a check
// names (store/file_finder.h), twenty to a page in number order, each with
// its open balance and the field that matched; the number of any match
// opens it in the view. The store is read in one pass; nothing is written.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "claimpad/file_list.h"
#include "claimpad/steps.h"
#include "core/amount.h"
#include "store/drive_key.h"
#include "store/file_finder.h"
#include "store/store_reader.h"

namespace claimpad {

namespace {

constexpr std::string_view find_prompt = "FIND: ";
constexpr int find_entry_column = 7;
constexpr std::string_view too_long = "TOO LONG - A FIND TAKES UP TO 20 CHARACTERS";
constexpr std::string_view not_a_match = "THAT FILE # IS NOT ONE OF THE MATCHES - TRY AGAIN";
constexpr std::string_view nothing_matches = "NO BILLING FILE MATCHES";

constexpr std::string_view list_heading =
    "FILE  DATE       PATIENT     PROVIDER                 BALANCE  MATCHED";
constexpr int rule_length = 72;
constexpr int first_row = 3;
constexpr int page_size = 20;

// Where each column of a match begins; the balance ends at column 62.
constexpr int date_column = 7;
constexpr int patient_column = 18;
constexpr int provider_column = 30;
constexpr int balance_column = 51;
constexpr int balance_width = 12;
constexpr int matched_column = 65;

// The text to find, asked until it fits; empty for Enter alone.
std::string ask_find_text(Program& program) {
  TextScreen& screen = program.screen;
  while (true) {
    screen.set_color(bar_red);
    print_at(program, 1, 1, find_prompt);
    screen.move_cursor(1, find_entry_column);
    std::string typed = program.entry.input_text();
    screen.set_color(screen_blue);
    if (typed.size() <= longest_find_text) {
      program.entry.clear_message();
      return typed;
    }
    // A long text may have run over several rows: the screen is cleared
    // before the refusal, and the prompt comes back over it.
    screen.clear_window();
    program.entry.show_message(too_long);
  }
}

// The matches, from one pass with the billing store closed: the pass takes
// shared locks, which the store's own lock would refuse.
std::vector<FoundFile> matches_of(Program& program, std::string_view text) {
  const std::string_view prefix = drive_prefix(program.drive_key);
  program.store.close_all();
  std::vector<FoundFile> matches;
  {
    StoreReader reader(program.file_system, program.drives);
    reader.open(prefix);
    matches = find_billing_files(reader, text);
  }
  program.store.open(prefix);
  return matches;
}

std::string balance_text(Cents open) {
  std::string text = cents_text(open, true);
  if (text.size() < balance_width) text.insert(0, balance_width - text.size(), ' ');
  return text;
}

void show_match(Program& program, int row, const FoundFile& match) {
  print_at(program, row, 1, "#");
  program.screen.print_text(std::to_string(match.number));
  print_at(program, row, date_column, match.date);
  print_at(program, row, patient_column, match.patient);
  print_at(program, row, provider_column, match.provider);
  print_at(program, row, balance_column, balance_text(match.open));
  print_line_at(program, row, matched_column, matched_name(match.field));
}

void show_page(Program& program, const std::vector<FoundFile>& matches, std::size_t first) {
  show_list_heading(program, list_heading, rule_length);
  if (matches.empty()) print_line_at(program, first_row, 1, nothing_matches);
  const std::size_t last = std::min(matches.size(), first + page_size);
  for (std::size_t i = first; i < last; ++i) {
    show_match(program, first_row + static_cast<int>(i - first), matches[i]);
  }
}

const FoundFile* match_numbered(const std::vector<FoundFile>& matches, float number) {
  const auto found = std::find_if(matches.begin(), matches.end(), [number](const FoundFile& m) {
    return static_cast<float>(m.number) == number;
  });
  return found == matches.end() ? nullptr : &*found;
}

// Asks for the number of a match until one is given; nothing for Enter
// alone.
std::optional<int> ask_match(Program& program, const std::vector<FoundFile>& matches) {
  while (true) {
    const std::optional<float> number = ask_listed_file_number(program);
    if (number && *number == 0) {
      program.entry.clear_message();
      return std::nullopt;
    }
    if (const FoundFile* match = number ? match_numbered(matches, *number) : nullptr) {
      program.entry.clear_message();
      return match->number;
    }
    program.entry.show_message(not_a_match);
  }
}

}  // namespace

Step show_find(Program& program, const Step&) {
  TextScreen& screen = program.screen;
  screen.set_color(screen_blue);
  screen.clear_window();
  const std::string text = ask_find_text(program);
  if (find_key(text).length == 0) return {StepKind::show_main_menu};
  const std::vector<FoundFile> matches = matches_of(program, text);
  std::size_t first = 0;
  while (true) {
    show_page(program, matches, first);
    if (const std::optional<int> number = ask_match(program, matches)) {
      return open_in_view(program, static_cast<float>(*number));
    }
    first += page_size;
    if (first >= matches.size()) return {StepKind::show_main_menu};
  }
}

}  // namespace claimpad
