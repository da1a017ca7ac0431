#pragma once
// The two off switches: D/all-off.txt (all mods are off while an entry of that name exists) and the
// environment variable KELN_NO_MODS, which the library only reports.

#include <optional>
#include <string>
#include <string_view>

#include "lib/mod_error.hpp"

namespace modman {

// The exact content written to all-off.txt (100 bytes); it is never read back.
inline constexpr std::string_view kAllOffText =
    "All mods are off while this file exists.\r\n"
    "Delete it, or run mods-all-on.cmd, to turn them back on.\r\n";
static_assert(kAllOffText.size() == 100);

inline constexpr std::string_view kNoModsVariable = "KELN_NO_MODS";

// True when D/all-off.txt exists, links followed (a link to a missing target does not count).
bool mods_all_off(const std::string& mods_dir);
// Off: writes all-off.txt (creating D when needed); on: deletes it (already on is success).
ModResult<> set_all_mods_off(const std::string& mods_dir, bool off);

// True when the value of KELN_NO_MODS, trimmed of Unicode white space, is exactly "1".
bool env_value_turns_mods_off(const std::optional<std::string>& value);
// The rule above on this process's environment.
bool mods_env_off();

}  // namespace modman
