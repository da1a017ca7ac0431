/*
 * Looks up two Windows per-user folders in the environment and treats a variable that is set but
 * empty as missing.
 */
#include "platform/env.hpp"

namespace platform {

namespace {

std::optional<std::string> non_empty_env(const char* name) {
    auto v = get_env(name);
    if (!v || v->empty()) return std::nullopt;
    return v;
}

}  // namespace

std::optional<std::string> windows_local_app_data() { return non_empty_env("LOCALAPPDATA"); }
std::optional<std::string> windows_roaming_app_data() { return non_empty_env("APPDATA"); }

}  // namespace platform
