/*
 * Wires up the shared services and prints text at a position.
 */
#include "claimpad/program.h"
#include "claimpad/steps.h"

namespace claimpad {

// Members are initialised in the order they are declared, so `files` has to stay declared before
// `store`, which is built from it.
Program::Program(TextScreen& screen, FileSystem& file_system, const DataDrives& drives)
    : screen(screen), file_system(file_system), drives(drives), entry(screen), files(file_system, drives),
      store(files) {}

void print_at(Program& program, int row, int column, std::string_view text) {
  program.screen.move_cursor(row, column);
  program.screen.print_text(text);
}

void print_line_at(Program& program, int row, int column, std::string_view text) {
  print_at(program, row, column, text);
  program.screen.line_end();
}

}  // namespace claimpad
