// The services that every screen of the report program shares. A screen's
// own state (its page, its order) lives in its step routine, never here.
#pragma once

#include <optional>
#include <string>

#include "console/text_screen.h"
#include "core/calendar_date.h"
#include "store/billing_file.h"
#include "store/data_drive.h"
#include "store/file_system.h"
#include "store/store_reader.h"

namespace claimpad::report {

struct Program {
  Program(TextScreen& screen, FileSystem& file_system, const DataDrives& drives,
          CalendarDate today);

  TextScreen& screen;
  // Every file call of the program: the store's reads and the export.
  FileSystem& file_system;
  const DataDrives& drives;
  CalendarDate today;

  // "A:", "B:" or "C:" once the start-up has read DRIVE.DAT; empty while
  // no drive is chosen.
  std::string drive_prefix;
  // The copy a pass over the store decodes its billing files into (a pass
  // in shares gives each share one of its own, report_shares.h).
  BillingFile working;
  // The reader of every pass, or of its first share, closed between them:
  // its buffers stay.
  StoreReader reader;
  // Why the store could not be read when the last try found it held by
  // another copy; told on standard error at the end.
  std::optional<SystemCause> held_store;
};

}  // namespace claimpad::report
