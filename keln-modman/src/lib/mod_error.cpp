#include "lib/mod_error.hpp"

#include "platform/error_kind.hpp"

namespace modman {

ModError from_os_error(const common::Error& error) {
    ModError out;
    // An operating-system failure reads as the system's own "<description> (os error <code>)", without the
    // context a helper such as write_atomic puts in front of it.
    out.message = error.os_code != 0 ? error.root() : error.text();
    switch (platform::error_kind(error)) {
        case platform::ErrorKind::not_found: out.kind = ModErrorKind::NotFound; break;
        case platform::ErrorKind::permission_denied: out.kind = ModErrorKind::PermissionDenied; break;
        case platform::ErrorKind::already_exists: out.kind = ModErrorKind::AlreadyExists; break;
        case platform::ErrorKind::invalid_input: out.kind = ModErrorKind::InvalidInput; break;
        case platform::ErrorKind::other: out.kind = ModErrorKind::Other; break;
    }
    return out;
}

}  // namespace modman
