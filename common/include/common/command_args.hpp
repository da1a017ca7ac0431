#pragma once
// The texts of a command whose arguments do not read. Every command argument reader uses these.

#include <cstddef>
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

// The longest command message that is read (a request line of launcher-host, a message from the page):
// far beyond any real command, and a stop before a runaway sender fills the memory.
inline constexpr std::size_t max_request_bytes = std::size_t{64} << 20;  // 64 MiB
// "The command message is longer than 64 MiB"
Error request_too_large();

}  // namespace common
