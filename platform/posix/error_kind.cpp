#include "platform/error_kind.hpp"

#include <cerrno>

namespace platform {

ErrorKind error_kind(const common::Error& error) {
    switch (error.os_code) {
        case ENOENT:
        case ENOTDIR:  // a path through something that is not a folder: the path is not there
            return ErrorKind::not_found;
        case EACCES:
        case EPERM:
            return ErrorKind::permission_denied;
        case EEXIST:  // ENOTEMPTY, a folder that is not empty, is none of these kinds
            return ErrorKind::already_exists;
        case EINVAL:
            return ErrorKind::invalid_input;
        default:
            return ErrorKind::other;
    }
}

bool is_not_found(const common::Error& error) { return error.os_code == ENOENT; }
bool is_already_exists(const common::Error& error) { return error_kind(error) == ErrorKind::already_exists; }

}  // namespace platform
