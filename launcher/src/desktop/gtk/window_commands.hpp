#pragma once
// The framework commands the page may call (framework_commands.hpp): window operations, the web view's
// zoom, the file dialogs and the clipboard, carried out on the GTK window.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>

#include "desktop/framework_commands.hpp"

namespace desktop {

// The mouse press on the web view whose button is still down: where a window drag starts from.
struct PointerPress {
    int button = 0;
    int x_root = 0;
    int y_root = 0;
    guint32 time = 0;
};

// What the commands need of the shell; the window may not exist yet.
class WindowControl {
public:
    virtual ~WindowControl() = default;
    virtual GtkWindow* window() = 0;
    virtual WebKitWebView* web_view() = 0;
    virtual std::optional<PointerPress> last_press() = 0;
};

class WindowCommands final : public FrameworkCommands {
public:
    explicit WindowCommands(WindowControl& control) : control_(control) {}
    void call(FrameworkCommand command, const launcher::JsonValue& args, launcher::Reply reply) override;

private:
    WindowControl& control_;
};

}  // namespace desktop
