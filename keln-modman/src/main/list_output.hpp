#pragma once
// The list that `list` prints, and `order` after a move.

#include <string>
#include <vector>

#include "lib/mod_error.hpp"
#include "lib/mod_list.hpp"

namespace mods_tool {

// The lines of the list: the folder, the off notices, then "No mods." or the table of mods.
std::string format_mod_list(const std::string& folder, const std::vector<modman::ModRecord>& mods, bool all_off,
                            bool env_off);

// Gathers everything about the folder first, then gives the whole list text.
modman::ModResult<std::string> mod_list_text(const std::string& folder, bool env_off);

}  // namespace mods_tool
