// The services that every screen of the main program shares. A screen's own
// mode and arguments travel in its Step, never here.
#pragma once

#include "console/line_input.h"
#include "console/text_screen.h"
#include "store/billing_file.h"
#include "store/billing_store.h"
#include "store/data_drive.h"
#include "store/file_system.h"
#include "store/record_file.h"

namespace claimpad {

struct Program {
  Program(TextScreen& screen, FileSystem& file_system, const DataDrives& drives);

  TextScreen& screen;
  FileSystem& file_system;
  const DataDrives& drives;
  LineInput entry;
  RecordFiles files;
  BillingStore store;

  unsigned char drive_key = 0;  // as read from DRIVE.DAT or typed at the prompt
  int billing_file_count = 0;   // as last counted by the main menu

  // The one working copy, and its number in the store as the user typed it
  // (2.5 shows as 2.5 and addresses record 2).
  BillingFile working;
  float shown_file_number = 0;
};

}  // namespace claimpad
