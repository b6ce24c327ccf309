/*
 * Keeps a real temporary folder for the store's fuzz targets, emptied and refilled for each input;
 * a file that cannot be made or fully written aborts the process.
 */
#include "scratch_drive.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "store/billing_layout.h"

namespace claimpad::fuzz {

namespace {

std::string make_folder() {
  // mkdtemp replaces the X's in place, so the string returned is the folder's real name.
  std::string pattern = (std::filesystem::temp_directory_path() / "claimpad-fuzz-XXXXXX").string();
  fuzz_check(::mkdtemp(pattern.data()) != nullptr, "a scratch folder can be made");
  return pattern;
}

}  // namespace

// drives_ reads folder_, which must therefore stay declared before it.
ScratchDrive::ScratchDrive() : folder_(make_folder()), drives_({folder_, {}, {}}) {}

ScratchDrive::~ScratchDrive() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void ScratchDrive::clear() {
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    std::filesystem::remove_all(entry.path());
  }
}

void ScratchDrive::write_file(const std::string& name, std::string_view bytes) {
  const std::string path = folder_ + "/" + name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  fuzz_check(fd >= 0, "a scratch file can be made");
  fuzz_check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
             "a scratch file can be written");
  ::close(fd);
}

void ScratchDrive::write_part_files(FuzzInput& input) {
  // Without this, a journal written for the previous input would lie beside the new parts.
  clear();
  for (const PartFile& part : part_files) write_file(part.name, input.take_piece());
}

}  // namespace claimpad::fuzz
