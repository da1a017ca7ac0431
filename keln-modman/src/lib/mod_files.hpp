#pragma once
// Finding the mod files directly inside one folder (sub-folders are never searched).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/mod_error.hpp"

namespace modman {

// The file name of a listed path as text (invalid UTF-8 replaced by U+FFFD).
std::string mod_name_of(const std::string& path);

// Paths (folder joined with the file name) of the mods directly in the folder, in the order the system
// lists them: files with links followed whose extension is dll or asi (ASCII case ignored).
// A missing folder has no mods.
ModResult<std::vector<std::string>> list_mod_files(const std::string& folder);

// The listed mod that the name picks (match_mod_name), or none.
ModResult<std::optional<std::string>> find_mod(const std::string& folder, std::string_view name);

}  // namespace modman
