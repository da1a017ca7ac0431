#pragma once
// The words bindings.ini accepts for its yes-or-no settings and its three option settings.
// White space around a text is trimmed and ASCII case ignored.

#include <optional>
#include <string>
#include <string_view>

namespace bindings {

// "1", "on", "yes", "true" are true; "0", "no", "off", "false" are false; anything else is nothing.
std::optional<bool> parse_bool_value(std::string_view text);

// The canonical option value, or nothing for a text that is not one of the accepted spellings.
std::optional<std::string> normalize_prompts(std::string_view text);              // auto, keys, xbox, playstation
std::optional<std::string> normalize_vehicle_auto_center(std::string_view text);  // auto, off, on
std::optional<std::string> normalize_sprint_mode(std::string_view text);          // click, hold, tap, holda

}  // namespace bindings
