#pragma once
// A path made absolute the way the system completes a full path name: a relative path is completed from
// the current folder and "." and ".." components are resolved as text, without looking at the disk
// (links in the path are not followed).

#include <string>

#include "common/error.hpp"

namespace platform {

// Fails only when the current folder cannot be read or the path is empty.
common::Result<std::string> absolute_path(const std::string& path);

}  // namespace platform
