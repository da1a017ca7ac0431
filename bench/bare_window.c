/* bare-window PAGE_DIR [BOOTSTRAP_REPLY]: the baseline of the start-up benchmark. A plain GTK window of the
 * launcher's size with one WebKitGTK view that loads the launcher's page files from PAGE_DIR (as the build
 * writes them) at the launcher's own address, sorvane://app/index.html, so that the page's module script
 * loads as it does in the launcher. Its command channel answers `bootstrap` with the reply line in the file
 * BOOTSTRAP_REPLY (a launcher-host reply, {"id", "ok"}), so the page draws its view, and every other call
 * with an error: no back end, no policy, no launcher start-up. Like the launcher with
 * SORVANE_TRACE_STARTUP=1 it writes "[sorvane] startup first paint" to standard error once the page shows
 * its real content (the view in the pane, the status pill past its first text) and that frame is painted.
 * Runs until it is ended. */
#include <stdio.h>
#include <string.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static const char* content_type(const char* path) {
    static const char* const types[][2] = {
        {".html", "text/html"}, {".js", "text/javascript"}, {".css", "text/css"},   {".png", "image/png"},
        {".jpg", "image/jpeg"}, {".woff2", "font/woff2"},    {".svg", "image/svg+xml"},
    };
    for (size_t i = 0; i < sizeof types / sizeof types[0]; ++i)
        if (g_str_has_suffix(path, types[i][0])) return types[i][1];
    return "application/octet-stream";
}

static void serve(WebKitURISchemeRequest* request, gpointer folder) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    gchar* file = g_build_filename((const char*)folder, path, NULL);
    gchar* data = NULL;
    gsize size = 0;
    GError* error = NULL;
    if (strstr(path, "..") || !g_file_get_contents(file, &data, &size, &error)) {
        if (!error) error = g_error_new_literal(G_FILE_ERROR, G_FILE_ERROR_NOENT, "no such page file");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        g_free(file);
        return;
    }
    GInputStream* stream = g_memory_input_stream_new_from_data(data, (gssize)size, g_free);
    webkit_uri_scheme_request_finish(request, stream, (gint64)size, content_type(path));
    g_object_unref(stream);
    g_free(file);
}

static gchar* bootstrap_reply = NULL;

static gboolean answer_command(WebKitUserContentManager* manager, JSCValue* message, WebKitScriptMessageReply* reply,
                               gpointer data) {
    (void)manager;
    (void)data;
    gchar* text = jsc_value_is_string(message) ? jsc_value_to_string(message) : g_strdup("");
    const char* answer = "{\"error\":\"no back end in the bare window\"}";
    if (bootstrap_reply && strstr(text, "\"cmd\":\"bootstrap\"")) answer = bootstrap_reply;
    JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), answer);
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    g_free(text);
    return TRUE;
}

/* The same watch as the launcher's start-up trace (desktop_shell.cpp). */
static const char* const painted_watch =
    "return await new Promise((resolve) => {"
    "  const shown = () => {"
    "    const pane = document.getElementById('pane');"
    "    const pill = document.getElementById('rail-status-text');"
    "    return pane && pane.firstElementChild && pill && pill.textContent !== 'Initializing\\u2026';"
    "  };"
    "  const check = () => requestAnimationFrame(() => (shown() ? setTimeout(resolve, 0) : check()));"
    "  check();"
    "});";

static void painted(GObject* source, GAsyncResult* result, gpointer data) {
    (void)data;
    GError* error = NULL;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value) {
        fprintf(stderr, "[sorvane] startup first paint\n");
        fflush(stderr);
        g_object_unref(value);
    } else {
        fprintf(stderr, "[sorvane] startup first paint unknown: %s\n", error ? error->message : "");
    }
    if (error) g_error_free(error);
}

static void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    (void)data;
    if (event == WEBKIT_LOAD_COMMITTED)
        webkit_web_view_call_async_javascript_function(view, painted_watch, -1, NULL, NULL, "sorvane://startup-trace",
                                                       NULL, painted, NULL);
}

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        g_printerr("usage: bare-window PAGE_DIR [BOOTSTRAP_REPLY]\n");
        return 2;
    }
    if (argc == 3 && !g_file_get_contents(argv[2], &bootstrap_reply, NULL, NULL)) {
        g_printerr("bare-window: cannot read %s\n", argv[2]);
        return 2;
    }
    gtk_init(&argc, &argv);

    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context, "sorvane", serve, argv[1], NULL);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "sorvane");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "sorvane");
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "sorvane", NULL);
    g_signal_connect(content, "script-message-with-reply-received::sorvane", G_CALLBACK(answer_command), NULL);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1120, 740);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content, NULL));
    g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), NULL);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "sorvane://app/index.html");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
