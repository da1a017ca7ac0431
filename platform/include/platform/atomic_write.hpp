#pragma once
// The one way to write a whole file the program composes itself: a temporary file `.tmp` plus six random
// letters and digits in the target's folder, flushed to disk, then renamed over the target in one step.
// A reader sees the whole old file or the whole new one. On failure the temporary file is deleted.

#include <string>
#include <string_view>

#include "common/error.hpp"

namespace platform {

// Errors: "path contains a NUL character" (nothing touched); "Destination has no parent directory"; "Creating {parent}: <cause>"; the temp-file
// facility's own error; the write or flush cause alone; "Replacing {target}: <cause>".
// A caller that cleans up its own leftovers names its temporary files with a prefix of its own.
common::Result<> write_atomic(const std::string& target, std::string_view bytes, std::string_view temp_prefix = ".tmp");

}  // namespace platform
