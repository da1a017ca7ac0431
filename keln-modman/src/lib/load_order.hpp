#pragma once
// load-order.txt: one mod file name per line, the first loads first. Read leniently, written whole.
//
// Reading: invalid UTF-8 becomes U+FFFD; every U+FEFF at the very start is dropped; lines end at LF
// (CR LF too, a lone CR does not end a line); each line is trimmed of Unicode white space; empty lines
// and lines starting with '#' name nothing; a name equal to an earlier one without regard to ASCII case
// is dropped. Names are not checked and need not exist.
//
// Writing: the comment lines of the previous file (trimmed, in their order, hoisted to the top) or the
// default header, then one line per name; UTF-8 without a byte order mark, CR LF after every line.

#include <string>
#include <string_view>
#include <vector>

#include "lib/mod_error.hpp"

namespace modman {

inline constexpr std::string_view kLoadOrderHeader = "# Load order: one mod file name per line, the first loads first.";

// The text of D/load-order.txt; empty when the file does not exist. Other read failures are returned.
ModResult<std::string> read_load_order_text(const std::string& mods_dir);
// The names of a load-order text, in file order.
std::vector<std::string> parse_load_order(std::string_view text);
// The load order of D; empty when the file is missing or cannot be read.
std::vector<std::string> load_order(const std::string& mods_dir);

// The bytes of a new load-order.txt from the previous file's text and the new order.
std::string compose_load_order(std::string_view previous_text, const std::vector<std::string>& names);
// Replaces D/load-order.txt in one step through a temporary file beside it.
ModResult<> write_load_order(const std::string& mods_dir, std::string_view previous_text,
                             const std::vector<std::string>& names);

}  // namespace modman
