// The seam between the export and the operating system's files.
//
// An export is written to a new temporary file beside its final name, made
// durable, renamed over the old file and the folder made durable, so a
// half-written export never stands under the final name. A file that a
// library writes by its own name (the workbook) is made in a private
// temporary folder beside its final name instead, sealed (owner-only and
// durable) and renamed from there. Every call says
// whether it worked; a failed one leaves what the system said in
// last_failure(), for the screen to show. Tests put in one that fails.
#pragma once

#include <string>
#include <string_view>

#include "store/file_system.h"

namespace claimpad::report {

class ExportFiles {
 public:
  virtual ~ExportFiles() = default;

  // Makes a new, empty, owner-only (0600) file in `folder` whose name
  // starts with `prefix`; its handle (and its path in `path`), or -1.
  virtual int create_temporary(const std::string& folder, const std::string& prefix,
                               std::string& path) = 0;
  // Makes a new, empty, private (0700) folder in `folder` whose name starts
  // with `prefix`; false when it cannot (its path in `path` otherwise).
  virtual bool create_private_folder(const std::string& folder, const std::string& prefix,
                                     std::string& path) = 0;
  virtual bool write(int handle, std::string_view bytes) = 0;
  virtual bool sync(int handle) = 0;
  virtual bool close(int handle) = 0;
  virtual bool rename(const std::string& from, const std::string& to) = 0;
  virtual bool sync_folder(const std::string& folder) = 0;
  // A finished file that was written by its name: made owner-only (0600)
  // and durable; never through a link.
  virtual bool seal(const std::string& path) = 0;
  virtual void remove(const std::string& path) = 0;
  // A private folder and whatever is still in it.
  virtual void remove_folder(const std::string& path) = 0;
  virtual FileFailure last_failure() const = 0;
};

// The operating system's files.
ExportFiles& posix_export_files();

}  // namespace claimpad::report
