#pragma once
#include <cerrno>
#include <cstring>

#include "common/error.hpp"

namespace platform::posix {

// The one classification of errno values into portable kinds.
common::ErrorKind kind_of_errno(int code);

inline common::Error error_of(int code) { return common::os_error(kind_of_errno(code), code, std::strerror(code)); }
inline common::Error last_error() { return error_of(errno); }

}  // namespace platform::posix
