// The log that support/recording_preload.c leaves of a program run as its
// own process, read back as the operations below the recorder's folder.
#pragma once

#include <string>

#include "support/recording_file_system.h"

namespace claimpad::testing {

// Notes every operation of the log at `path` that lies below the
// recorder's folder, in order; false when the log cannot be read whole.
bool read_preload_log(const std::string& path, DiskRecorder& recorder);

// The preloaded library, for LD_PRELOAD.
extern const char* const recording_preload_library;

}  // namespace claimpad::testing
