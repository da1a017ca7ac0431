#pragma once
// Mod file names: which names are mods, which names a user may give, and how names are matched.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/mod_error.hpp"

namespace modman {

// The extension (text after the last dot, that dot not being the first character) is "dll" or "asi",
// without regard to ASCII case.
bool has_mod_extension(std::string_view file_name);
// The kind of a mod: true for "asi" (ASCII case ignored), false for "dll".
bool is_asi_name(std::string_view file_name);
// Names given by a user match file names without regard to ASCII case; every other character exactly.
bool names_match(std::string_view a, std::string_view b);

// The file name (as on disk) that a name given by a user picks: the first equal to it without regard to ASCII
// case; else the one file whose name is equal to it once invalid UTF-8 on both sides is shown as U+FFFD, as
// every list shows it (the launcher's commands carry text, which cannot name such a file any other way).
// When several files are so equal the name is refused as ambiguous (InvalidInput): the user cannot tell
// them apart either.
ModResult<std::optional<std::size_t>> match_mod_name(const std::vector<std::string>& file_names, std::string_view name);

// Why a name written as a line of load-order.txt would not read back as exactly that name ("a name holding
// a line break", ...), or nothing when it would: valid UTF-8, not empty, no CR or LF, no leading '#', no
// white space at either end.
std::optional<std::string_view> load_order_line_problem(std::string_view name);
bool reads_back_as_load_order_line(std::string_view name);

// Refuses (kind InvalidInput) a name with a folder separator or ':', a name that is not a single path
// component, a name that is not a .dll or .asi, and a reserved device name.
ModResult<> validate_mod_name(std::string_view name);

}  // namespace modman
