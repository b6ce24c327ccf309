// The real files with faults a test switches on: reads, writes or syncs that
// fail (EIO), a disk that runs full (ENOSPC), the sync of one named file that
// fails; or one fault at the n-th call that changes the disk: a failure, a
// short write, or the death of the program. Every change and close is also
// logged with the file's name, so a test can check the order in which the
// store touches its files. Everything else is passed to the real files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/file_system.h"

namespace claimpad::testing {

// Thrown where a planned death strikes. Nothing of the program after that
// point runs, as after a kill: the store catches only its own failures, so
// this passes through every write path up to the test. Open files are
// closed on the way out, as the system closes them for a killed process.
struct SimulatedDeath {};

// A write cut short keeps its bytes up to the first 512-byte boundary of
// the file inside it, and none when it lies inside one sector: a sector is
// the unit the system tears a write into (a kill stops a write between
// pages, a power loss between sectors), never a part of one.
enum class Fault {
  error,        // the call fails (EIO)
  short_write,  // a write is cut short (ENOSPC); other calls fail
  death,        // a write is cut short, then the program dies; at any other
                // call the program dies before the call
};

class FaultyFileSystem final : public FileSystem {
 public:
  bool fail_reads = false;
  bool fail_writes = false;
  bool fail_syncs = false;
  long long room = -1;       // bytes the disk still takes (0: full); -1 for no limit
  std::string failing_sync;  // the name of the file whose sync fails, if any
  // "create NAME", "write NAME", "truncate NAME", "sync NAME", "close NAME",
  // "remove NAME", "sync folder NAME", "make folder NAME", "remove folder
  // NAME" and "rename NAME NAME", in the order they happened.
  std::vector<std::string> log;

  // The calls that change the disk (create, write, truncate, sync, remove,
  // folder sync, make or remove a folder, rename) since the last plan,
  // counted from 1.
  int changes = 0;
  // Strikes `fault` at the change numbered `at` (counted from now on), and
  // at every change after it too when `for_good` (a disk that has died).
  void plan_fault(int at, Fault fault, bool for_good = false);
  void clear_fault() { planned_.reset(); }
  // Closes every file still open through here, as the system does for a
  // program that died.
  void close_everything();
  bool fault_struck() const { return struck_; }

  FileResult<int> open_exclusive(const std::string& path) override;
  FileResult<int> open_shared(const std::string& path) override;
  FileResult<int> create_new(const std::string& path) override;
  FileResult<MadeFile> create_temporary(const std::string& folder, const std::string& prefix,
                                        unsigned mode) override;
  FileResult<std::string> create_temporary_folder(const std::string& folder,
                                                  const std::string& prefix) override;
  FileStatus seal(const std::string& path) override;
  FileResult<int> open_input(const std::string& path) override;
  FileResult<std::size_t> read_at(int handle, void* buffer, std::size_t count,
                                  std::uint64_t offset) override;
  FileResult<std::size_t> write_at(int handle, const void* buffer, std::size_t count,
                                   std::uint64_t offset) override;
  FileResult<std::uint64_t> length(int handle) override;
  FileStatus truncate(int handle, std::uint64_t length) override;
  FileStatus sync(int handle) override;
  FileStatus close(int handle) override;
  bool exists(const std::string& path) override;
  FileStatus remove(const std::string& path) override;
  FileStatus sync_folder(const std::string& folder) override;
  FileStatus make_folder(const std::string& path) override;
  FileStatus remove_folder(const std::string& path) override;
  FileStatus rename(const std::string& from, const std::string& to) override;

 private:
  FileSystem& real_ = posix_file_system();
  std::map<int, std::string> paths_;  // of the open files, by handle
  struct Plan {
    int at;
    Fault fault;
    bool for_good;
  };
  std::optional<Plan> planned_;
  bool struck_ = false;

  // Notes an open file.
  FileResult<int> held(FileResult<int> opened, const std::string& path);
  std::string name_of_handle(int handle) const;
  // Counts a change and logs it; the planned fault, when this is its call.
  std::optional<Fault> change(const std::string& entry);
  // The planned fault at a call other than a write: a failure of `call` on
  // `path` (EIO), or a death.
  std::optional<FileStatus> fails_here(const std::optional<Fault>& fault, const char* call,
                                       const std::string& path);
};

}  // namespace claimpad::testing
