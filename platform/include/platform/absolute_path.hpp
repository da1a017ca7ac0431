#pragma once
// A path made absolute the way the system completes a full path name: a relative path is completed from
// the current folder and "." and ".." components are resolved as text, without looking at the disk
// (links in the path are not followed).

#include <string>

#include "common/error.hpp"

namespace platform {

// Fails only when the current folder cannot be read or the path is empty.
common::Result<std::string> absolute_path(const std::string& path);

// The canonical form of a path whose last parts may not exist yet: the path is made absolute, and where it
// does not resolve its last components are put aside until an ancestor resolves; they are joined back onto
// that ancestor's canonical form. When nothing resolves, the absolute path itself. A failure other than a
// missing part is returned.
common::Result<std::string> resolve_existing_part(const std::string& path);

}  // namespace platform
