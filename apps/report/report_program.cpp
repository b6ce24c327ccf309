/*
 * Binds the shared services by reference, so the screen, file system and drives must outlive the
 * Program.
 */
#include "report/report_program.h"

namespace claimpad::report {

Program::Program(TextScreen& screen, FileSystem& file_system, const DataDrives& drives,
                 CalendarDate today)
    : screen(screen), file_system(file_system), drives(drives), today(today),
      reader(file_system, drives) {}

}  // namespace claimpad::report
