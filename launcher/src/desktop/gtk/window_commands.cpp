/*
 * Carries out one framework command per call on the GTK window, the web view or the clipboard.
 * Commands with arguments or preconditions check them before changing anything and reply with an
 * error if they do not hold. Each path replies once: at once for most commands, or later for the
 * file dialog, which takes the reply over.
 */
#include "desktop/gtk/window_commands.hpp"

#include <cmath>
#include <string>

#include "common/command_args.hpp"
#include "desktop/gtk/file_dialog.hpp"

namespace desktop {

void WindowCommands::call(FrameworkCommand command, const launcher::JsonValue& args, launcher::Reply reply) {
    GtkWindow* window = control_.window();
    // Checked ahead of the switch, so every command, even the clipboard one, fails while there is
    // no window.
    if (window == nullptr) {
        reply(common::fail("The window is not open"));
        return;
    }
    // JSON null is the success answer of commands that have no value to return.
    const launcher::JsonValue ok = nullptr;
    switch (command) {
        case FrameworkCommand::window_minimize:
            gtk_window_iconify(window);
            reply(ok);
            return;
        case FrameworkCommand::window_toggle_maximize:
            // The current state picks the direction. Both calls are requests to the window
            // manager, so the reply does not prove that the change has happened yet.
            if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
            else gtk_window_maximize(window);
            reply(ok);
            return;
        case FrameworkCommand::window_close:
        // Goes through the close request, as the system's close button would.
            gtk_window_close(window);
            reply(ok);
            return;
        case FrameworkCommand::window_is_maximized:
            reply(launcher::JsonValue(static_cast<bool>(gtk_window_is_maximized(window))));
            return;
        case FrameworkCommand::window_inner_size: {
            int width = 0, height = 0;
            gtk_window_get_size(window, &width, &height);
            // GTK measures in logical pixels, so the size is multiplied to give device pixels: 800
            // by 600 at scale 2 is reported as 1600 by 1200.
            const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
            reply(launcher::JsonValue{{"width", width * scale}, {"height", height * scale}});
            return;
        }
        case FrameworkCommand::window_scale_factor:
            reply(launcher::JsonValue(static_cast<double>(gtk_widget_get_scale_factor(GTK_WIDGET(window)))));
            return;
        case FrameworkCommand::window_start_dragging: {
            const auto press = control_.last_press();
            // The move needs the button, root position and time of a real press, so it is refused
            // without one, or when the button is not 1.
            if (!press || press->button != 1) {
                reply(common::fail("The window can only be dragged while the mouse button is down"));
                return;
            }
            gtk_window_begin_move_drag(window, press->button, press->x_root, press->y_root, press->time);
            reply(ok);
            return;
        }
        case FrameworkCommand::webview_set_zoom: {
            const auto value = args.is_object() && args.contains("value") ? args["value"] : launcher::JsonValue();
            // The type test comes first so that the number is read only from a number; a missing
            // value is null and stops there. Zero, negatives and infinities are refused, 10 is
            // accepted and 10.5 is not.
            if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() <= 0 ||
                value.get<double>() > 10) {
                reply(
                    common::fail(common::invalid_args("value", "set_webview_zoom", "expected a zoom factor above 0")));
                return;
            }
            webkit_web_view_set_zoom_level(control_.web_view(), value.get<double>());
            reply(ok);
            return;
        }
        case FrameworkCommand::dialog_open: {
            // Absent options become an empty object, so the parser sees the same shape as for a
            // call that sets nothing.
            auto options =
                args.is_object() && args.contains("options") ? args["options"] : launcher::JsonValue::object();
            auto parsed = read_dialog_options(options);
            if (!parsed) {
                reply(std::unexpected(parsed.error()));
                return;
            }
            // The reply now belongs to the dialog and must not be used here again.
            open_file_dialog(window, *parsed, std::move(reply));
            return;
        }
        case FrameworkCommand::clipboard_write_text: {
            const auto text = args.is_object() && args.contains("text") ? args["text"] : launcher::JsonValue();
            if (!text.is_string()) {
                reply(common::fail(common::invalid_args("text", "write_text", "expected a string")));
                return;
            }
            const std::string value = text.get<std::string>();
            // The length is in bytes, not characters, and GTK copies the text, so the local string
            // may end with this block.
            gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), value.c_str(),
                                   static_cast<gint>(value.size()));
            reply(ok);
            return;
        }
    }
    // A value outside the table's commands.
    reply(common::fail("Unknown framework command"));
}

}  // namespace desktop
