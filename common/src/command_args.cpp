#include "common/command_args.hpp"

#include <fmt/format.h>

namespace common {

Error invalid_args(std::string_view key, std::string_view command, std::string_view cause) {
    return make_error(fmt::format("invalid args `{}` for command `{}`: {}", key, command, cause));
}

std::string missing_key_cause(std::string_view command, std::string_view key) {
    return fmt::format("command {} missing required key {}", command, key);
}

Error command_not_found(std::string_view name) { return make_error(fmt::format("Command {} not found", name)); }

Error request_too_large() {
    return make_error(fmt::format("The command message is longer than {} MiB", max_request_bytes >> 20));
}

}  // namespace common
