/*
 * Reads a drive letter from a key, a file name or an argument; the text readers check only the
 * shape and leave the letter to drive_of_key.
 */
#include "store/drive_key.h"

#include <array>

namespace claimpad {

namespace {

// Indexed by the result of drive_of_key, so the order must stay A, B, C.
constexpr std::array<std::string_view, drive_count> prefixes = {"A:", "B:", "C:"};

}  // namespace

std::optional<int> drive_of_key(unsigned char key) {
  if (key >= 'a' && key <= 'z') key = static_cast<unsigned char>(key - 'a' + 'A');
  const int index = key - 'A';
  // 'c' has become 'C' and gives 2; '@' gives -1 and 'D' gives 3, so both name no drive.
  if (index < 0 || index >= drive_count) return std::nullopt;
  return index;
}

std::string_view drive_prefix(unsigned char key) {
  const std::optional<int> drive = drive_of_key(key);
  return drive ? prefixes[static_cast<std::size_t>(*drive)] : std::string_view{};
}

std::optional<int> drive_of_name(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return std::nullopt;
  return drive_of_key(static_cast<unsigned char>(name[0]));
}

std::optional<int> drive_of_argument(std::string_view argument) {
  if (argument.size() == 2 && argument[1] == ':') argument.remove_suffix(1);
  if (argument.size() != 1) return std::nullopt;
  return drive_of_key(static_cast<unsigned char>(argument[0]));
}

}  // namespace claimpad
