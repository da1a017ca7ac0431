#pragma once
// Every failure of the mod library: a kind that callers decide by, and a message they show unchanged.

#include <expected>
#include <string>

#include "common/error.hpp"

namespace modman {

// The kinds keep the names the mod library has always given them.
// NOLINTBEGIN(readability-identifier-naming)
enum class ModErrorKind {
    NotFound,          // a named mod or file that is not there
    PermissionDenied,  // a mods folder inside the game folder; a write target that is a link
    AlreadyExists,     // a mod that is already installed, or both enabled and disabled
    InvalidInput,      // a refused name, file or position; an empty mods folder path
    Other,             // a file-system failure of none of the kinds above
};
// NOLINTEND(readability-identifier-naming)

struct ModError {
    ModErrorKind kind = ModErrorKind::Other;
    std::string message;
};

template <class T = void>
using ModResult = std::expected<T, ModError>;

inline std::unexpected<ModError> mod_fail(ModErrorKind kind, std::string message) {
    return std::unexpected(ModError{kind, std::move(message)});
}

// A file-system failure as the library reports it: the kind follows from the error's kind, the message
// is the system's cause alone ("<description> (os error <code>)").
ModError from_os_error(const common::Error& error);

inline std::unexpected<ModError> os_fail(const common::Error& error) { return std::unexpected(from_os_error(error)); }

}  // namespace modman
