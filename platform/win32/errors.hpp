#pragma once
// Win32 error codes as portable errors: "<the system's message> (os error <code>)" and a kind.

#include <cstdint>

#include "common/error.hpp"

namespace platform::win32 {

// The one classification of Win32 error codes into portable kinds.
common::ErrorKind kind_of_win32(std::uint32_t code);
// The system's own message for the code (FormatMessageW, English where the system has it), trailing
// blanks and the final period removed.
std::string win32_message(std::uint32_t code);
common::Error error_of(std::uint32_t code);
// GetLastError() as an error; call it right after the failing call.
common::Error last_error();

}  // namespace platform::win32
