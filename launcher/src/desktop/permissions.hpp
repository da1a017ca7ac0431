#pragma once
// The framework commands the page of the window `main` may call. Everything else under the "plugin:"
// prefix is refused; the launcher's own commands are not in this table and are always reachable.

#include <array>
#include <string_view>

namespace desktop {

inline constexpr std::string_view kFrameworkPrefix = "plugin:";

inline constexpr std::array<std::string_view, 11> kGrantedFrameworkCommands{
    "plugin:window|minimize",
    "plugin:window|toggle_maximize",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|close",
    "plugin:window|is_maximized",
    "plugin:window|inner_size",
    "plugin:window|scale_factor",
    "plugin:window|start_dragging",
    "plugin:webview|set_webview_zoom",
    "plugin:dialog|open",
    "plugin:clipboard|write_text",
};

inline bool is_framework_command(std::string_view name) { return name.starts_with(kFrameworkPrefix); }

inline bool is_granted(std::string_view name) {
    for (auto granted : kGrantedFrameworkCommands)
        if (granted == name) return true;
    return false;
}

}  // namespace desktop
