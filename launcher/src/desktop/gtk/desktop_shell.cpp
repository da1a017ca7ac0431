#include "desktop/desktop_shell.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "common/json.hpp"
#include "common/worker_pool.hpp"
#include "desktop/content_policy.hpp"
#include "desktop/gtk/glib_main_thread.hpp"
#include "desktop/gtk/window_commands.hpp"
#include "desktop/main_thread_queue.hpp"
#include "desktop/page_request.hpp"
#include "platform/env.hpp"
#include "platform/path.hpp"
#include "platform/startup_trace.hpp"

namespace desktop {

namespace {

constexpr int kResizeBorder = 5;

// Start-up tracing only: resolves once the page shows its real content (the view drawn into the pane and
// the status pill past its first text), after the frame that shows it has been painted.
constexpr const char* kPaintedWatch = R"js(
return await new Promise((resolve) => {
  const shown = () => {
    const pane = document.getElementById('pane');
    const pill = document.getElementById('rail-status-text');
    return pane && pane.firstElementChild && pill && pill.textContent !== 'Initializing\u2026';
  };
  const check = () => requestAnimationFrame(() => (shown() ? setTimeout(resolve, 0) : check()));
  check();
});)js";

struct ScriptReply {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    ~ScriptReply() {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    }
};

class DesktopShell final : public launcher::AppHandle, public launcher::WindowHost, public WindowControl {
public:
    DesktopShell(const AppDescription& description, ShellHooks hooks)
        : description_(description), hooks_(std::move(hooks)) {
        trace_ = platform::get_env("SORVANE_TRACE_COMMANDS").value_or("") == "1";
        queue_ = std::make_shared<MainThreadQueue>(
            std::make_shared<GlibMainThread>(g_main_context_default()),
            [this](std::vector<PageEvent> batch) { deliver_events(std::move(batch)); });
        commands_ = std::make_unique<WindowCommands>(*this);
        bridge_ = std::make_unique<CommandBridge>(queue_, hooks_.dispatch, commands_.get(), trace_);
    }

    int run() {
        g_idle_add([](gpointer data) -> gboolean {
            static_cast<DesktopShell*>(data)->run_setup();
            return G_SOURCE_REMOVE;
        }, this);
        gtk_main();
        return exit_status_;
    }

    // ---- AppHandle ----
    void emit_json(const std::string& event, std::string_view payload_json) override {
        queue_->post_event(event, std::string(payload_json));
    }
    void exit(int status) override {
        queue_->post([this, status] { quit(status); });
    }
    void spawn_blocking(std::function<void()> job) override { pool_.spawn(std::move(job)); }

    // ---- WindowHost ----
    common::Result<> create_main_window(const std::string& webview_data_dir) override;

    // ---- WindowControl ----
    GtkWindow* window() override { return GTK_WINDOW(window_); }
    WebKitWebView* web_view() override { return view_; }
    std::optional<PointerPress> last_press() override { return last_press_; }

private:
    void run_setup() {
        platform::trace_startup_step("main loop");
        auto result = hooks_.setup ? hooks_.setup(*this, *this) : common::Result<>{};
        if (!result) {
            const std::string report =
                hooks_.setup_failure_report ? hooks_.setup_failure_report(result.error()) : result.error().outermost();
            std::fputs(report.c_str(), stderr);
            if (report.empty() || report.back() != '\n') std::fputc('\n', stderr);
            quit(kStartFailureStatus);
        }
    }

    void quit(int status) {
        if (quitting_) return;
        quitting_ = true;
        exit_status_ = status;
        gtk_main_quit();
    }

    void deliver_events(std::vector<PageEvent> batch) {
        if (view_ == nullptr || !page_loaded_) return;
        const std::string script = events_script(batch);
        webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                            "sorvane://events", nullptr, nullptr, nullptr);
    }

    bool page_is_current() const {
        const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
        return uri != nullptr && from_page_origin(uri);
    }

    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data);
    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                      gpointer data);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer data);
    static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data);
    static gboolean on_button_release(GtkWidget*, GdkEventButton* event, gpointer data);
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer data);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
    static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer);
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data);
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer data);
    static void on_destroy(GtkWidget*, gpointer data);

    const AppDescription& description_;
    ShellHooks hooks_;
    bool trace_ = false;
    common::WorkerPool pool_;
    std::shared_ptr<MainThreadQueue> queue_;
    std::unique_ptr<WindowCommands> commands_;
    std::unique_ptr<CommandBridge> bridge_;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    bool page_loaded_ = false;
    std::optional<PointerPress> last_press_;
    int exit_status_ = 0;
    bool quitting_ = false;
};

void DesktopShell::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<DesktopShell*>(data);
    const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    PageResponse response = from_page_origin(uri) && path != nullptr
                                ? serve_page_file(path, self->description_.page_files)
                                : serve_page_file("", {});
    if (self->trace_) std::fprintf(stderr, "[sorvane] page file %s: %d\n", path ? path : "", response.status);
    if (platform::startup_trace_enabled()) platform::trace_startup_step(std::string("page file ") + (path ? path : ""));
    GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
    webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), response.reason.c_str());
    webkit_uri_scheme_response_set_content_type(answer, response.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(answer, headers);
    webkit_uri_scheme_request_finish_with_response(request, answer);
    g_object_unref(answer);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

gboolean DesktopShell::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                         gpointer data) {
    auto* self = static_cast<DesktopShell*>(data);
    std::string text;
    if (jsc_value_is_string(value)) {
        char* chars = jsc_value_to_string(value);
        text = chars;
        g_free(chars);
    }
    // Built in place: a temporary would give up both references at once.
    std::shared_ptr<ScriptReply> holder(new ScriptReply{webkit_script_message_reply_ref(reply),
                                                        JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))});
    self->bridge_->handle_message(text, self->page_is_current(),
                                  [holder](const common::Result<launcher::JsonValue>& r) {
        launcher::JsonValue envelope = launcher::JsonValue::object();
        if (r) envelope["ok"] = *r;
        else envelope["error"] = r.error().text();
        const std::string json = common::json::write_compact(envelope);
        JSCValue* answer = jsc_value_new_string(holder->context, json.c_str());
        webkit_script_message_reply_return_value(holder->reply, answer);
        g_object_unref(answer);
    });
    return TRUE;
}

gboolean DesktopShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        gpointer data) {
    auto* self = static_cast<DesktopShell*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri == nullptr || !is_page_document(uri)) {
            if (self->trace_) std::fprintf(stderr, "[sorvane] navigation refused: %s\n", uri ? uri : "");
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

gboolean DesktopShell::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<DesktopShell*>(data);
    self->last_press_ = PointerPress{static_cast<int>(event->button), static_cast<int>(event->x_root),
                                     static_cast<int>(event->y_root), event->time};
    if (event->type != GDK_BUTTON_PRESS || event->button != 1) return FALSE;
    GtkWindow* window = GTK_WINDOW(self->window_);
    if (gtk_window_is_maximized(window)) return FALSE;
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    const bool left = event->x < kResizeBorder, right = event->x >= width - kResizeBorder;
    const bool top = event->y < kResizeBorder, bottom = event->y >= height - kResizeBorder;
    std::optional<GdkWindowEdge> edge;
    if (top && left) edge = GDK_WINDOW_EDGE_NORTH_WEST;
    else if (top && right) edge = GDK_WINDOW_EDGE_NORTH_EAST;
    else if (bottom && left) edge = GDK_WINDOW_EDGE_SOUTH_WEST;
    else if (bottom && right) edge = GDK_WINDOW_EDGE_SOUTH_EAST;
    else if (top) edge = GDK_WINDOW_EDGE_NORTH;
    else if (bottom) edge = GDK_WINDOW_EDGE_SOUTH;
    else if (left) edge = GDK_WINDOW_EDGE_WEST;
    else if (right) edge = GDK_WINDOW_EDGE_EAST;
    if (!edge) return FALSE;
    gtk_window_begin_resize_drag(window, *edge, 1, static_cast<int>(event->x_root), static_cast<int>(event->y_root),
                                 event->time);
    return TRUE;
}

gboolean DesktopShell::on_button_release(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<DesktopShell*>(data);
    if (self->last_press_ && self->last_press_->button == static_cast<int>(event->button)) self->last_press_.reset();
    return FALSE;
}

// The web view's own menu shows only while tracing, when it offers the inspector.
gboolean DesktopShell::on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                       gpointer data) {
    return !static_cast<DesktopShell*>(data)->trace_;
}

void DesktopShell::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<DesktopShell*>(data);
    if (event == WEBKIT_LOAD_STARTED) self->page_loaded_ = false;
    if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) self->page_loaded_ = true;
    if (event == WEBKIT_LOAD_COMMITTED && platform::startup_trace_enabled()) {
        platform::trace_startup_step("page committed");
        webkit_web_view_call_async_javascript_function(view, kPaintedWatch, -1, nullptr, nullptr,
                                                       "sorvane://startup-trace", nullptr,
                                                       [](GObject* source, GAsyncResult* result, gpointer) {
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (value != nullptr) {
                platform::trace_startup_step("first paint");
                g_object_unref(value);
            } else {
                platform::trace_startup_step(std::string("first paint unknown: ") +
                                             (error != nullptr ? error->message : ""));
            }
            if (error != nullptr) g_error_free(error);
        }, nullptr);
    }
}

void DesktopShell::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
    const std::string url(kPageUrl);
    webkit_web_view_load_uri(view, url.c_str());
}

gboolean DesktopShell::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<DesktopShell*>(data);
    if (self->hooks_.window_event) self->hooks_.window_event(launcher::WindowEvent::close_requested);
    return FALSE;
}

gboolean DesktopShell::on_window_state(GtkWidget*, GdkEventWindowState*, gpointer data) {
    auto* self = static_cast<DesktopShell*>(data);
    if (self->hooks_.window_event) self->hooks_.window_event(launcher::WindowEvent::other);
    return FALSE;
}

void DesktopShell::on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<DesktopShell*>(data);
    self->window_ = nullptr;
    self->view_ = nullptr;
    self->quit(0);
}

GList* window_icons(std::span<const EmbeddedFile> icons) {
    GList* list = nullptr;
    for (const auto& icon : icons) {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
        if (loader == nullptr) continue;
        if (gdk_pixbuf_loader_write(loader, icon.data, icon.size, nullptr) &&
            gdk_pixbuf_loader_close(loader, nullptr)) {
            if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
                list = g_list_append(list, g_object_ref(pixbuf));
        } else {
            gdk_pixbuf_loader_close(loader, nullptr);
        }
        g_object_unref(loader);
    }
    return list;
}

common::Result<> DesktopShell::create_main_window(const std::string& webview_data_dir) {
    if (window_ != nullptr) return common::fail("The window main already exists");
    if (description_.windows.empty()) return common::fail("The application has no window record");
    const WindowRecord& record = description_.windows.front();

    const std::string cache_dir = platform::join(webview_data_dir, "cache");
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", webview_data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    const std::string scheme(kPageScheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), &DesktopShell::on_scheme_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, "sorvane", nullptr)) {
        g_object_unref(content);
        g_object_unref(context);
        return common::fail("Cannot register the page's command channel");
    }
    g_signal_connect(content, "script-message-with-reply-received::sorvane",
                     G_CALLBACK(&DesktopShell::on_script_message), this);

    view_ = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    g_object_unref(content);
    g_object_unref(context);
    platform::trace_startup_step("web view");
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_developer_extras(settings, trace_);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, trace_);
    GdkRGBA background{};
    gdk_rgba_parse(&background, record.background.c_str());
    webkit_web_view_set_background_color(view_, &background);

    g_signal_connect(view_, "decide-policy", G_CALLBACK(&DesktopShell::on_decide_policy), this);
    g_signal_connect(view_, "button-press-event", G_CALLBACK(&DesktopShell::on_button_press), this);
    // A drag asked for after the button came up would leave the window stuck to the pointer.
    g_signal_connect(view_, "button-release-event", G_CALLBACK(&DesktopShell::on_button_release), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(&DesktopShell::on_context_menu), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&DesktopShell::on_load_changed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&DesktopShell::on_web_process_terminated), nullptr);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_title(window, record.title.c_str());
    gtk_window_set_default_size(window, record.width, record.height);
    GdkGeometry hints{};
    hints.min_width = record.min_width;
    hints.min_height = record.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(window, record.resizable);
    gtk_window_set_decorated(window, record.decorations);
    if (GList* icons = window_icons(description_.icons)) {
        gtk_window_set_icon_list(window, icons);
        g_list_free_full(icons, g_object_unref);
    }
    GtkCssProvider* css = gtk_css_provider_new();
    const std::string rule = "window { background-color: " + record.background + "; }";
    gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window_), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);

    g_signal_connect(window_, "delete-event", G_CALLBACK(&DesktopShell::on_delete), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(&DesktopShell::on_window_state), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(&DesktopShell::on_destroy), this);

    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    const std::string url(kPageUrl);
    webkit_web_view_load_uri(view_, url.c_str());
    gtk_widget_show_all(window_);
    gtk_window_present(window);
    platform::trace_startup_step("window");
    return {};
}

}  // namespace

int run_desktop_app(const AppDescription& description, ShellHooks hooks) {
    g_set_prgname(description.package_name.c_str());
    g_set_application_name(description.product_name.c_str());
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "%s: cannot open the display\n", kStartFailure);
        return kStartFailureStatus;
    }
    platform::trace_startup_step("display");
    // Never destroyed: blocking jobs and run threads hold the application handle and may still send events
    // or replies through it after the loop has ended, until the process ends.
    auto* shell = new DesktopShell(description, std::move(hooks));
    return shell->run();
}

}  // namespace desktop
