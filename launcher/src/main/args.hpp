#pragma once
// Reading a command's arguments by key. A missing required key reads
// "invalid args `{key}` for command `{cmd}`: command {cmd} missing required key {key}"; a value of the
// wrong type "invalid args `{key}` for command `{cmd}`: {the JSON reader's message}"; a key given twice
// "invalid args `{key}` for command `{cmd}`: duplicate field `{key}`", as is a field given twice in a
// record that an argument holds (the JSON reader's message). The messages carry no position.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"

namespace launcher {

class CommandArgs {
public:
    CommandArgs(std::string_view command, common::json::Node args);

    common::Result<std::string> string(std::string_view key) const;
    // A missing key and null both mean none.
    common::Result<std::optional<std::string>> optional_string(std::string_view key) const;
    common::Result<bool> boolean(std::string_view key) const;
    common::Result<std::uint64_t> unsigned_integer(std::string_view key) const;
    common::Result<std::map<std::string, std::string>> string_map(std::string_view key) const;
    common::Result<std::vector<std::string>> string_list(std::string_view key) const;
    // The member's node, for readers of records (common::json::RecordReader); a missing key is the
    // missing-key error.
    common::Result<const common::json::Node*> node(std::string_view key) const;

    // Wraps a reader's failure as this command's argument error for `key`.
    common::Error invalid(std::string_view key, const common::Error& cause) const;
    const std::string& command() const { return command_; }

private:
    // The member's node, or null when the key is absent.
    common::Result<const common::json::Node*> find(std::string_view key) const;
    std::string command_;
    common::json::Node tree_;
};

}  // namespace launcher
