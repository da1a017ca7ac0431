#include <cerrno>

#include "errors.hpp"

namespace platform::posix {

common::ErrorKind kind_of_errno(int code) {
    using common::ErrorKind;
    switch (code) {
        case 0: return ErrorKind::none;
        case ENOENT: return ErrorKind::not_found;
        case ENOTDIR: return ErrorKind::not_a_directory;
        case EISDIR: return ErrorKind::is_a_directory;
        case EEXIST: return ErrorKind::already_exists;
        case ENOTEMPTY: return ErrorKind::not_empty;
        case EACCES:
        case EPERM: return ErrorKind::permission_denied;
        case EWOULDBLOCK: return ErrorKind::would_block;
        case EINVAL: return ErrorKind::invalid_input;
        default: return ErrorKind::other;
    }
}

}  // namespace platform::posix
