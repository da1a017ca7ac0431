/*
 * Translates the words a user may write for a setting into the one value the launcher stores. The
 * three option settings each pass their own table to normalize, which matches whole words;
 * yes-or-no settings have a separate parser. A text that matches nothing gives an empty optional,
 * and the caller words the error.
 */
#include "bindings/setting_values.hpp"

#include <initializer_list>

#include "common/text.hpp"

namespace bindings {

namespace {

struct Spelling {
    std::string_view canonical;
    // Words must be lower case, because the text is lowered before comparing. The lists are
    // temporaries of the calling expression, so a Spelling must not be kept after the call.
    std::initializer_list<std::string_view> accepted;
};

std::optional<std::string> normalize(std::string_view text, std::initializer_list<Spelling> table) {
    const std::string lower = common::ascii_lower(common::trim_unicode(text));
    // A line with nothing after the "=" is therefore refused, not read as a default.
    if (lower.empty()) return std::nullopt;
    for (const auto& row : table)
        for (auto word : row.accepted)
            if (word == lower) return std::string(row.canonical);
    return std::nullopt;
}

}  // namespace

std::optional<bool> parse_bool_value(std::string_view text) {
    const std::string lower = common::ascii_lower(common::trim_unicode(text));
    if (lower == "1" || lower == "on" || lower == "yes" || lower == "true") return true;
    if (lower == "0" || lower == "no" || lower == "off" || lower == "false") return false;
    return std::nullopt;
}

// Each canonical word is also in its own accepted list, which lets a saved value be read and
// validated again.
std::optional<std::string> normalize_prompts(std::string_view text) {
    return normalize(text, {
                               {"auto", {"auto"}},
                               {"keys", {"keys", "kb", "keyboard", "keycaps"}},
                               {"xbox", {"xbox"}},
                               {"playstation", {"playstation", "ps", "dualsense"}},
                           });
}

std::optional<std::string> normalize_vehicle_auto_center(std::string_view text) {
    return normalize(text, {
                               {"auto", {"auto", "pc", "delay"}},
                               {"off", {"off", "0", "no", "false", "never"}},
                               {"on", {"on", "1", "yes", "true", "stock"}},
                           });
}

// Whole words are compared, so "hold" and "holda" remain separate modes.
std::optional<std::string> normalize_sprint_mode(std::string_view text) {
    return normalize(text, {
                               {"click", {"click"}},
                               {"hold", {"hold", "holdls"}},
                               {"tap", {"tap", "tapa"}},
                               {"holda", {"holda"}},
                           });
}

}  // namespace bindings
