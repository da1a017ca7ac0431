#include "lib/mod_error.hpp"

namespace modman {

namespace {

// The library's kinds follow the platform layer's one classification of system failures.
ModErrorKind mod_kind_of(common::ErrorKind kind) {
    using common::ErrorKind;
    switch (kind) {
        case ErrorKind::not_found:
        case ErrorKind::not_a_directory:  // a path through something that is not a folder is not there
            return ModErrorKind::NotFound;
        case ErrorKind::permission_denied: return ModErrorKind::PermissionDenied;
        case ErrorKind::already_exists: return ModErrorKind::AlreadyExists;
        case ErrorKind::invalid_input: return ModErrorKind::InvalidInput;
        default: return ModErrorKind::Other;  // a folder that is not empty, among others
    }
}

}  // namespace

ModError from_os_error(const common::Error& error) {
    ModError out;
    // An operating-system failure reads as the system's own "<description> (os error <code>)", without the
    // context a helper such as write_atomic puts in front of it.
    out.message = error.from_os() ? error.root() : error.text();
    out.kind = mod_kind_of(error.kind);
    return out;
}

}  // namespace modman
