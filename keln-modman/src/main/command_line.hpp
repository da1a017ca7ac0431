#pragma once
// Reading the command line of sorvane-mods: "--dir <folder>" and "--overwrite" may stand anywhere;
// the first problem found decides the usage error.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mods_tool {

enum class Command { list, enable, disable, add, remove, order, off, on };

struct ToolRequest {
    std::string folder;    // the mods folder as given or defaulted, unchanged
    Command command = Command::list;
    std::string word;      // the command word as typed
    std::string name;      // enable, disable, remove, order: the mod name as typed, byte for byte
    std::string file;      // add: the file as given
    std::uint64_t position = 0;  // order
    bool overwrite = false;
};
struct HelpRequest {};
struct UsageError {
    std::string message;
};

using ParsedCommandLine = std::variant<ToolRequest, HelpRequest, UsageError>;

// `args` are the arguments after the program name; `default_folder` is the mods folder beside the
// executable, when it is known.
ParsedCommandLine parse_command_line(std::vector<std::string> args, const std::optional<std::string>& default_folder);

// An unsigned decimal number: one optional '+', then digits only, at most 2^64 - 1.
std::optional<std::uint64_t> parse_position(std::string_view text);

}  // namespace mods_tool
