#pragma once
// Copying a folder tree file by file with the single-file copy.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace platform {

// Entries whose name this returns true for are left out, at every depth.
using SkipName = std::function<bool(std::string_view name)>;

// Copies the tree `from` into `to` (created with its missing parents): an entry that the listing marks as
// a folder (not a link) is copied the same way into the folder of its name; every other entry (files,
// links) goes through `copy_file_replace` to the same name, replacing a file there. Returns the number of
// files copied. The first failure ends the copy; what was copied stays. A target inside the source (which
// would copy the tree into itself without end) is refused before anything is made, and so is a copy where
// either path cannot be resolved (whether the target lies inside the source cannot be told then).
// Errors: "Copying {from} into itself ({to})"; "Resolving {path}: <cause>"; "Creating directory {to}: <cause>";
// "Reading directory {from}: <cause>"; "Copying {entry} to {target}: <cause>".
common::Result<std::uint64_t> copy_tree(const std::string& from, const std::string& to, const SkipName& skip = {});

}  // namespace platform
