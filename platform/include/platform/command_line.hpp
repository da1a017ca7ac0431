#pragma once
// The single command-line text a Windows program receives in place of an argument vector.

#include <string>
#include <vector>

#include "common/error.hpp"

namespace platform {

// Joins the arguments into the command line that the C runtime of a Windows program (and
// CommandLineToArgvW) splits back into exactly these arguments. argv[0] is written as the system reads a
// program name: as it stands, or between double quotes when it is empty or holds a blank, with no
// backslash rules; a program name holding a double quote cannot be written and is refused. Every other
// argument is quoted when it is empty or holds a blank, a tab, a line break or a double quote: inside the
// quotes a double quote is preceded by a backslash, and the backslashes before a double quote or before
// the closing quote are doubled; backslashes anywhere else stay single.
common::Result<std::string> quote_command_line(const std::vector<std::string>& argv);

}  // namespace platform
