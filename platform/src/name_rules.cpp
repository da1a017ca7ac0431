// The file-name rules that are text only, the same on every system for the rules given.
#include <array>

#include "common/text.hpp"
#include "platform/path.hpp"

namespace platform {

bool is_device_name(std::string_view name) {
    // The part before the first dot, without trailing blanks, is what Windows looks at.
    auto stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    static constexpr std::array<std::string_view, 6> plain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (auto d : plain)
        if (common::iequals_ascii(stem, d)) return true;
    if (stem.size() == 4 && stem[3] >= '0' && stem[3] <= '9')
        return common::iequals_ascii(stem.substr(0, 3), "COM") || common::iequals_ascii(stem.substr(0, 3), "LPT");
    return false;
}

bool names_itself(std::string_view name, const NameRules& rules) {
    if (name.empty()) return false;
    if (rules.drops_trailing_dots_and_blanks && (name.back() == '.' || name.back() == ' ')) return false;
    if (rules.has_streams && name.find(':') != std::string_view::npos) return false;
    if (rules.has_device_names && is_device_name(name)) return false;
    return true;
}

}  // namespace platform
