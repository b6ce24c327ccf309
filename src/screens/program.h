// The program-wide state that every screen shares.
#pragma once

#include <array>

#include "console/line_input.h"
#include "console/text_screen.h"
#include "store/billing_store.h"
#include "store/data_drive.h"
#include "store/file_system.h"
#include "store/record_file.h"

namespace claimpad {

struct Program {
  Program(TextScreen& screen, FileSystem& file_system, const DataDrives& drives);

  TextScreen& screen;
  FileSystem& file_system;
  LineInput entry;
  RecordFiles files;
  BillingStore store;

  unsigned char drive_key = 0;  // as read from DRIVE.DAT or typed at the prompt
  int billing_file_count = 0;   // as last counted by the main menu
  int edit_mode = 0;            // 0 while a new billing file is typed, 1 while one is edited
  int delete_pending = 0;       // set by the delete key; selects the DELETING banner
  float shown_file_number = 0;  // the billing file on the screen, as typed
  bool redo_flag = false;       // set by the out-of-range bar: ask the field again

  BillingFile working;          // the one working copy
  std::array<float, 10> balances{};  // balance 0 is the total charges
};

}  // namespace claimpad
