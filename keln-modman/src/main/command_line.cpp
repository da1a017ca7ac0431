#include "command_line.hpp"

#include <algorithm>
#include <limits>

#include "common/text.hpp"

namespace mods_tool {

namespace {

struct CommandRow {
    std::string_view word;
    Command command;
    std::size_t arguments;
};

// clang-format off
constexpr CommandRow kCommands[] = {
    {"list", Command::list, 0},     {"enable", Command::enable, 1}, {"disable", Command::disable, 1},
    {"add", Command::add, 1},       {"remove", Command::remove, 1}, {"order", Command::order, 2},
    {"off", Command::off, 0},       {"on", Command::on, 0},
};
// clang-format on

UsageError usage(std::string message) { return UsageError{std::move(message)}; }

}  // namespace

std::optional<std::uint64_t> parse_position(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

ParsedCommandLine parse_command_line(std::vector<std::string> args, const std::optional<std::string>& default_folder) {
    if (args.empty()) return usage("no command");

    std::optional<std::string> folder;
    if (auto dir = std::find(args.begin(), args.end(), "--dir"); dir != args.end()) {
        if (dir + 1 == args.end()) return usage("--dir needs a folder");
        folder = *(dir + 1);
        args.erase(dir, dir + 2);
    }
    if (args.empty()) return usage("no command");

    auto overwrite_args = std::ranges::remove(args, std::string("--overwrite"));
    bool overwrite = overwrite_args.begin() != args.end();
    args.erase(overwrite_args.begin(), overwrite_args.end());
    if (args.empty()) return usage("no command");

    const std::string& word = args.front();
    if (!common::is_valid_utf8(word)) return usage("no command");
    if (word == "help" || word == "--help" || word == "-h") return HelpRequest{};

    if (!folder) folder = default_folder;
    if (!folder) return usage("give the mods folder with --dir");
    if (overwrite && word != "add") return usage("--overwrite only goes with add");

    std::size_t count = args.size() - 1;
    const CommandRow* row = nullptr;
    for (const auto& r : kCommands)
        if (r.word == word && r.arguments == count) row = &r;
    if (!row) return usage("unknown command, or wrong number of arguments");

    ToolRequest request;
    request.folder = *folder;
    request.command = row->command;
    request.word = word;
    request.overwrite = overwrite;
    switch (row->command) {
        case Command::add: request.file = args[1]; break;
        case Command::enable:
        case Command::disable:
        // The name as typed, byte for byte: it is matched against the files' own names.
        case Command::remove: request.name = args[1]; break;
        case Command::order: {
            request.name = args[1];
            auto position = parse_position(common::utf8_lossy(args[2]));
            if (!position) return usage("the position is a number, 1 for first");
            request.position = *position;
            break;
        }
        case Command::list:
        case Command::off:
        case Command::on: break;
    }
    return request;
}

}  // namespace mods_tool
