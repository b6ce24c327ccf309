// Every fsync the store really makes, by the path of what was synced. A test
// program that links this file has its own fsync stand in for the C
// library's (the store is linked in statically): it logs while `fsync_log`
// points somewhere, and passes the call on to the kernel. So a test sees
// what reaches the disk, not only what the FileSystem seam was asked for.
#pragma once

#include <string>
#include <vector>

namespace claimpad::testing {

extern std::vector<std::string>* fsync_log;

}  // namespace claimpad::testing
