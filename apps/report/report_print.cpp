#include "report/report_print.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/text_screen.h"
#include "core/failure.h"
#include "report/report_figures.h"
#include "report/report_program.h"
#include "store/drive_key.h"
#include "store/store_in_use.h"

namespace claimpad::report {

namespace {

// The passes over the store take the program's services, a screen among
// them; a print draws nothing, so its screen is one that nobody sees and
// that never reads a key: the terminal is never touched.
class UnseenConsole final : public Console {
 public:
  void present(const TextScreen&) override {}
  // There is no key to return, and a made-up one could be taken for an answer, so a wait for a key
  // ends the run by exception.
  int wait_key() override { throw ProgramEnd{exit_failure}; }
  // Like break_reported below, this answers false every time, so code that polls for an
  // interruption carries on.
  bool take_waiting_ctrl_c() override { return false; }
  bool break_reported() const override { return false; }
  void ring_bell() override {}
};

struct PrintRequest {
  const PrintReport* report = nullptr;
  std::optional<int> drive;
  PrintFormat format = PrintFormat::text;
  // Nothing when CLAIMPAD_TODAY is no date and --today is not given.
  std::optional<CalendarDate> today;
};

// The separator goes in front of each name except the first, which is recognised by names still
// being empty; so there is none at the end.
std::string report_names(std::string_view between) {
  std::string names;
  for (const PrintReport& report : print_reports()) {
    if (!names.empty()) names += between;
    names += report.name;
  }
  return names;
}

// The match is exact and in lower case: "CSV" gives nothing, which read_request turns into a
// refusal.
std::optional<PrintFormat> format_of(std::string_view name) {
  if (name == "text") return PrintFormat::text;
  if (name == "csv") return PrintFormat::csv;
  if (name == "json") return PrintFormat::json;
  return std::nullopt;
}

// The request, or the one line that refuses it.
std::optional<PrintRequest> read_request(std::span<const char* const> arguments,
                                         const std::optional<CalendarDate>& today,
                                         std::string& refusal) {
  PrintRequest request;
  request.today = today;
  if (arguments.empty()) {
    refusal = "--print needs a report: " + report_names(", ");
    return std::nullopt;
  }
  const std::string_view name = arguments[0];
  for (const PrintReport& report : print_reports()) {
    if (report.name == name) request.report = &report;
  }
  if (request.report == nullptr) {
    refusal = "no report '" + std::string(name) + "'; give one of " + report_names(", ");
    return std::nullopt;
  }
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // "--format csv" or "--format=csv", and so for --today: whether the
    // argument is the option, and its value (nothing when it has none).
    std::optional<std::string_view> value;
    const auto is_option = [&](std::string_view option) {
      if (argument == option) {
        if (i + 1 < arguments.size()) value = arguments[++i];
        return true;
      }
      if (argument.starts_with(option) && argument.size() > option.size() &&
          argument[option.size()] == '=') {
        value = argument.substr(option.size() + 1);
        return true;
      }
      return false;
    };
    if (is_option("--format")) {
      const std::optional<PrintFormat> format = value ? format_of(*value) : std::nullopt;
      if (!format) {
        refusal = "--format takes text, csv or json";
        return std::nullopt;
      }
      request.format = *format;
    } else if (is_option("--today")) {
      const std::optional<CalendarDate> date = value ? read_iso_date(*value) : std::nullopt;
      if (!date) {
        refusal = "--today takes a real date as YYYY-MM-DD";
        return std::nullopt;
      }
      request.today = *date;
    } else if (!argument.starts_with("-") && !request.drive) {
      request.drive = drive_of_argument(argument);
      if (!request.drive) {
        refusal = std::string(argument) + " is no drive: give A, B or C";
        return std::nullopt;
      }
    } else {
      refusal = std::string(argument.starts_with("-") ? "unknown option '" : "unexpected argument '") +
                std::string(argument) + "'";
      return std::nullopt;
    }
  }
  return request;
}

// Returns the exit code as well as printing, so that run_print can refuse in a single return
// statement.
int refuse(std::FILE* err, const std::string& why) {
  // Run as `claimpad report` (installed, where no tallyrun command exists)
  // or as tallyrun --print: the hint names neither, and --help works in both.
  std::fprintf(err, "tallyrun: %s (try --help)\n", why.c_str());
  return exit_failure;
}

}  // namespace

int run_print(std::span<const char* const> arguments, FileSystem& files, const DataDrives& drives,
              const std::optional<CalendarDate>& today, std::FILE* out, std::FILE* err) {
  // "claimpad report --help" reaches the print with the help among its
  // arguments: the help, as for tallyrun --help.
  for (const std::string_view argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      const std::string help = report_help_text();
      std::fputs(help.c_str(), out);
      return std::fflush(out) == 0 ? exit_orderly : exit_failure;
    }
  }
  std::string refusal;
  const std::optional<PrintRequest> request = read_request(arguments, today, refusal);
  if (!request) return refuse(err, refusal);
  // A CLAIMPAD_TODAY that is no date counts only when --today does not
  // say which day it is.
  if (!request->today) {
    std::fputs(bad_today_line().c_str(), err);
    return exit_failure;
  }
  const CalendarDate& today_of_ages = *request->today;
  UnseenConsole console;
  TextScreen screen(console);
  Program program(screen, files, drives, today_of_ages);
  std::string printed;
  char letter = '?';
  try {
    const std::optional<int> drive =
        request->drive ? request->drive : drive_of_key(peek_drive_file(files));
    if (!drive) {
      std::fprintf(err, "tallyrun: %s names no data drive; give one after the report: %s C\n",
                   drive_file_name, std::string(request->report->name).c_str());
      return exit_failure;
    }
    letter = static_cast<char>('A' + *drive);
    program.drive_prefix = std::string(1, letter) + ":";
    const PrintTable table = request->report->make(program);
    printed = format_table(table, request->format, {letter, today_of_ages});
  } catch (const RunTimeError& error) {
    // A store that another copy holds is told as the screens tell it.
    if (held_by_another_copy(error.cause)) {
      std::fputs(store_in_use_line("tallyrun", program.drive_prefix, error.cause).c_str(), err);
      return exit_failure;
    }
    std::fprintf(err, "tallyrun: the store on drive %c cannot be read: %s\n", letter,
                 failure_reason(error).c_str());
    return exit_failure;
  }
  if (std::fwrite(printed.data(), 1, printed.size(), out) != printed.size() ||
      std::fflush(out) != 0) {
    std::fprintf(err, "tallyrun: cannot write the report: %s\n", std::strerror(errno));
    return exit_failure;
  }
  return exit_orderly;
}

std::string bad_today_line() {
  const char* named = std::getenv("CLAIMPAD_TODAY");
  return "tallyrun: CLAIMPAD_TODAY must be a real date as YYYY-MM-DD, not \"" +
         std::string(named == nullptr ? "" : named) + "\"\n";
}

// The report names are taken from the table at run time, so this list and the one in the refusals
// cannot drift apart.
std::string report_help_text() {
  return "Usage: tallyrun --print REPORT [DRIVE] [--format FORMAT] [--today YYYY-MM-DD]\n"
         "  or:  claimpad report REPORT [DRIVE] [--format FORMAT] [--today YYYY-MM-DD]\n"
         "The report program of claimpad. Started from claimpad's main menu (R) it shows\n"
         "the report screens; with --print it writes one report to standard output and\n"
         "never touches the terminal, for a script or a nightly mail. Installed, only\n"
         "TALLYRUN.CHN is there, so the command is 'claimpad report'.\n"
         "\n"
         "REPORT is one of: " + report_names(", ") + ".\n"
         "DRIVE is A, B or C; without it, the drive that DRIVE.DAT names.\n"
         "  --format FORMAT    text (the default, as the screens show it), csv (RFC 4180,\n"
         "                     no total rows) or json (amounts as strings with two\n"
         "                     decimals, total rows under \"totals\")\n"
         "  --today YYYY-MM-DD the day the ages are counted to (else CLAIMPAD_TODAY, or\n"
         "                     today)\n"
         "  -h, --help         display this help and exit\n"
         "\n"
         "Example crontab line: the bills due for follow-up mailed every morning:\n"
         "  0 7 * * *  cd $HOME && claimpad report worklist | mail -s 'Due' $USER\n"
         "\n"
         "Exit status: 0 once the report is written; 2 for a bad command line, a store\n"
         "that cannot be read (one line on standard error) or output that cannot be\n"
         "written.\n";
}

}  // namespace claimpad::report
