#pragma once
#include <cerrno>
#include <cstring>

#include "common/error.hpp"

namespace platform::posix {

inline common::Error last_error() {
    int code = errno;
    return common::os_error(code, std::strerror(code));
}
inline common::Error error_of(int code) { return common::os_error(code, std::strerror(code)); }

}  // namespace platform::posix
