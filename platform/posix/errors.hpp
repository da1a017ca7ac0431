#pragma once
#include <cerrno>
#include <cstring>

#include "common/error.hpp"
#include "platform/fs.hpp"

namespace platform::posix {

// The one classification of errno values into portable kinds.
common::ErrorKind kind_of_errno(int code);

inline common::Error error_of(int code) { return common::os_error(kind_of_errno(code), code, std::strerror(code)); }
inline common::Error last_error() { return error_of(errno); }

// Every path is checked with platform::check_os_path before it becomes a C string for the system.
template <class... Paths>
inline common::Result<> refuse_nul(const Paths&... paths) {
    common::Result<> result;
    ((result = result ? check_os_path(paths) : result), ...);
    return result;
}

}  // namespace platform::posix
