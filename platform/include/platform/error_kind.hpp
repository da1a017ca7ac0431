#pragma once
// The broad kind of an operating-system failure, for callers that decide by kind rather than by code.

#include "common/error.hpp"

namespace platform {

enum class ErrorKind {
    other,              // none of the kinds below, or not an operating-system error
    not_found,          // the file or a folder on its path does not exist
    permission_denied,  // access refused
    already_exists,     // the target name is taken
    invalid_input,      // an argument the system refuses
};

ErrorKind error_kind(const common::Error& error);

// The file itself is missing (a path through a file, which `error_kind` also calls not_found, is not).
bool is_not_found(const common::Error& error);
// The target name is taken.
bool is_already_exists(const common::Error& error);

}  // namespace platform
