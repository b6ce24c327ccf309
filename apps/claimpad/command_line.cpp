/*
 * Turns the command line of the full-screen program into a Command and builds the texts that go
 * with it: help, version and the refusals. Nothing here prints or exits; the functions return
 * values, and the caller chooses the stream and the exit code. The commands that run without the
 * terminal, such as --check or report, stand in the help text but are not recognised by
 * read_command_line, so the program entry has to pick them off before calling it.
 */
#include "claimpad/command_line.h"

#include "store/data_drive.h"
#include "store/drive_key.h"

namespace claimpad {

namespace {

constexpr std::string_view program_name = "claimpad";

}  // namespace

Command read_command_line(int argc, char** argv) {
  // A bare start gives the default Command, whose action is run; argv[1] is read only after this
  // test.
  if (argc < 2) return {};
  const std::string_view option = argv[1];
  // Both kinds of refusal are worded here, so they share the program name, the quotes and the
  // hint: "claimpad: unknown option '-x'" and then the line about --help.
  const auto refuse = [](std::string_view what, std::string_view word) {
    return Command{CommandAction::refuse, std::string(program_name) + ": " + std::string(what) +
                                              " '" + std::string(word) +
                                              "'\nTry 'claimpad --help' for more information.\n"};
  };
  // This comes before the options are compared, so "--help extra" is refused because of "extra"
  // and prints no help.
  if (argc > 2) return refuse("unexpected argument", argv[2]);
  if (option == "--help" || option == "-h") return {CommandAction::help, {}};
  if (option == "--version" || option == "-V") return {CommandAction::version, {}};
  // A leading dash decides the wording: "-x" is an unknown option, "foo" an unexpected argument.
  // An empty argument has no dash and counts as the second.
  return refuse(option.starts_with("-") ? "unknown option" : "unexpected argument", option);
}

std::string help_text(const DataDrives& drives) {
  std::string text =
      "Usage: claimpad [OPTION]\n"
      "  or:  claimpad --check [DRIVE]\n"
      "  or:  claimpad --repair [DRIVE]\n"
      "  or:  claimpad --find TEXT [DRIVE]\n"
      "  or:  claimpad report REPORT [DRIVE] [--format FORMAT] [--today YYYY-MM-DD]\n"
      "Keep track of medical bills: one billing file per treatment, with its total\n"
      "charges, up to nine payment lines and the balance each line leaves open.\n"
      "It runs full-screen in a terminal of at least 80 columns and 25 rows.\n"
      "\n"
      "  -h, --help            display this help and exit\n"
      "  -V, --version         output version information and exit\n"
      "      --check [DRIVE]   report the state of the drive's store without the\n"
      "                        terminal, and write nothing\n"
      "      --repair [DRIVE]  copy the drive's parts to a dated backup folder,\n"
      "                        then cut them to the records all of them hold whole\n"
      "      --find TEXT [DRIVE]  list the billing files whose patient, provider,\n"
      "                        reason, account, check or claim number holds TEXT,\n"
      "                        tab-separated, without the terminal\n"
      "  report REPORT         print one report without the terminal: summary, open,\n"
      "                        providers, patients, aging, years or worklist;\n"
      "                        FORMAT is text\n"
      "                        (the default), csv or json; --today sets the day\n"
      "                        the ages count to (see claimpad(1))\n"
      "DRIVE is A, B or C; without it, the drive that DRIVE.DAT names.\n"
      "\n"
      "The data drives, as they are now (DRIVE.DAT in the current folder\n"
      "remembers which one is used there):\n";
  // The folders are known only at run time, so the text is two literals around this loop. Drive 0
  // is shown as A and drive 2 as 'A' + 2, which is C.
  for (int drive = 0; drive < drive_count; ++drive) {
    text += "  ";
    text += static_cast<char>('A' + drive);
    text += ":  " + drives.folder_of(drive) + "\n";
  }
  // The exit status list restates codes that are set elsewhere, such as the 0, 1 and 2 of --find,
  // so a change to either has to be made in both.
  text +=
      "CLAIMPAD_DRIVE_A, CLAIMPAD_DRIVE_B and CLAIMPAD_DRIVE_C name other folders.\n"
      "\n"
      "Example crontab line, the bills due for follow-up mailed every morning:\n"
      "  0 7 * * *  cd $HOME && claimpad report worklist | mail -s 'Due' $USER\n"
      "\n"
      "Main menu keys: N new billing file, V view and edit, S search list,\n"
      "F find, C change the data drive, R reports, Q or Esc quit. See claimpad(1).\n"
      "\n"
      "Exit status:\n"
      " 0  the program ended in order (quit, Esc at the drive prompt, Ctrl-C,\n"
      "    a break or a hang-up of the terminal); --check: the store is sound;\n"
      "    --repair: the parts agree; --find: files matched\n"
      " 1  not enough memory to start; --check: the store has damage;\n"
      "    --find: nothing matched\n"
      " 2  a failure (reported on the screen), a bad option, or no terminal;\n"
      "    --check or --repair: the store could not be checked or repaired;\n"
      "    --find: the store could not be read; report: the store could not be\n"
      "    read, or the report program not started\n"
      "\n"
      "Report bugs to: " CLAIMPAD_BUG_REPORT_URL "\n";
  return text;
}

std::string version_text() {
  // CLAIMPAD_VERSION has to expand to a string literal, because it is joined to its neighbours at
  // compile time.
  return "claimpad " CLAIMPAD_VERSION
         "\n"
         "Copyright (C) 2026 The CLAIMPAD developers.\n"
         "License MIT: <https://opensource.org/licenses/MIT>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string terminal_refusal(const char* term) {
  // A string_view must not be built from a null pointer, so an unset TERM becomes an empty name
  // and is refused by the same test as an empty one.
  const std::string_view name = term == nullptr ? std::string_view{} : std::string_view(term);
  if (!name.empty() && name != "dumb") return {};
  // The message still tells the two apart: null gives "TERM is not set", an empty value gives
  // "TERM=".
  const std::string shown = term == nullptr ? "TERM is not set" : "TERM=" + std::string(name);
  return std::string(program_name) + ": this terminal cannot place the cursor (" + shown +
         "); run claimpad in a terminal such as xterm\n";
}

}  // namespace claimpad
