#pragma once
// The framework commands the page of the window `main` may call: the one table of their names, each
// granted name with the command the shell carries out for it. Everything else under the "plugin:" prefix
// is refused; the launcher's own commands are not in this table and are always reachable.

#include <array>
#include <optional>
#include <string_view>

#include "main/app.hpp"

namespace desktop {

inline constexpr std::string_view kFrameworkPrefix = "plugin:";

enum class FrameworkCommand {
    window_minimize,
    window_toggle_maximize,
    window_close,
    window_is_maximized,
    window_inner_size,
    window_scale_factor,
    window_start_dragging,
    webview_set_zoom,
    dialog_open,
    clipboard_write_text,
};

struct FrameworkGrant {
    std::string_view name;
    FrameworkCommand command;
};

inline constexpr std::array<FrameworkGrant, 11> kGrantedFrameworkCommands{{
    {"plugin:window|minimize", FrameworkCommand::window_minimize},
    {"plugin:window|toggle_maximize", FrameworkCommand::window_toggle_maximize},
    {"plugin:window|internal_toggle_maximize", FrameworkCommand::window_toggle_maximize},
    {"plugin:window|close", FrameworkCommand::window_close},
    {"plugin:window|is_maximized", FrameworkCommand::window_is_maximized},
    {"plugin:window|inner_size", FrameworkCommand::window_inner_size},
    {"plugin:window|scale_factor", FrameworkCommand::window_scale_factor},
    {"plugin:window|start_dragging", FrameworkCommand::window_start_dragging},
    {"plugin:webview|set_webview_zoom", FrameworkCommand::webview_set_zoom},
    {"plugin:dialog|open", FrameworkCommand::dialog_open},
    {"plugin:clipboard|write_text", FrameworkCommand::clipboard_write_text},
}};

inline bool is_framework_command(std::string_view name) { return name.starts_with(kFrameworkPrefix); }

// The command a granted name stands for; nothing for a name the table does not grant.
inline std::optional<FrameworkCommand> granted_framework_command(std::string_view name) {
    for (const auto& grant : kGrantedFrameworkCommands)
        if (grant.name == name) return grant.command;
    return std::nullopt;
}

// Carries out the framework commands on the window system (the GTK shell: gtk/window_commands.hpp).
class FrameworkCommands {
public:
    virtual ~FrameworkCommands() = default;
    virtual void call(FrameworkCommand command, const launcher::JsonValue& args, launcher::Reply reply) = 0;
};

}  // namespace desktop
