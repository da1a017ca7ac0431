#pragma once
// Writing to the process's standard output and standard error, with failures reported
// (a full disk, a closed pipe) instead of lost. A reader that went away gives an error, not the end
// of the process.

#include <string_view>

#include "common/error.hpp"

namespace platform {

common::Result<> write_stdout(std::string_view bytes);
common::Result<> write_stderr(std::string_view bytes);

}  // namespace platform
