#pragma once
// The texts of a command whose arguments do not read. Every command argument reader uses these.

#include <string>
#include <string_view>

#include "common/error.hpp"

namespace common {

// "invalid args `{key}` for command `{command}`: {cause}"
Error invalid_args(std::string_view key, std::string_view command, std::string_view cause);
// The cause of a missing required key: "command {command} missing required key {key}"
std::string missing_key_cause(std::string_view command, std::string_view key);
// "Command {name} not found"
Error command_not_found(std::string_view name);

}  // namespace common
