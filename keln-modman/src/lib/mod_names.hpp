#pragma once
// Mod file names: which names are mods, which names a user may give, and how names are matched.

#include <string>
#include <string_view>

#include "lib/mod_error.hpp"

namespace modman {

// The extension (text after the last dot, that dot not being the first character) is "dll" or "asi",
// without regard to ASCII case.
bool has_mod_extension(std::string_view file_name);
// The kind of a mod: true for "asi" (ASCII case ignored), false for "dll".
bool is_asi_name(std::string_view file_name);
// Names given by a user match file names without regard to ASCII case; every other character exactly.
bool names_match(std::string_view a, std::string_view b);

// Refuses (kind InvalidInput) a name with a folder separator or ':', a name that is not a single path
// component, a name that is not a .dll or .asi, and a reserved device name.
ModResult<> validate_mod_name(std::string_view name);

}  // namespace modman
