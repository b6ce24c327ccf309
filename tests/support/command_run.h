// A command of claimpad that runs without the terminal (--check, --repair,
// --find), called as main calls it, with its standard output and error
// caught in memory.
#pragma once

#include <stdio.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace claimpad {
class DataDrives;
class FileSystem;
}  // namespace claimpad

namespace claimpad::testing {

struct CommandRun {
  int code;
  std::string out, err;
};

using CommandMain = int (*)(int argc, char** argv, FileSystem& files, const DataDrives& drives,
                            std::FILE* out, std::FILE* err);

// `arguments` are what follows the program's name ("--find", "JONES").
inline CommandRun run_command(CommandMain command, std::vector<std::string> arguments,
                              FileSystem& files, const DataDrives& drives) {
  arguments.insert(arguments.begin(), "claimpad");
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  char *out_text = nullptr, *err_text = nullptr;
  std::size_t out_size = 0, err_size = 0;
  FILE* out = open_memstream(&out_text, &out_size);
  FILE* err = open_memstream(&err_text, &err_size);
  const int code = command(static_cast<int>(argv.size()), argv.data(), files, drives, out, err);
  std::fclose(out);
  std::fclose(err);
  CommandRun run{code, out_text, err_text};
  std::free(out_text);
  std::free(err_text);
  return run;
}

}  // namespace claimpad::testing
