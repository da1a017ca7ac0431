/*
 * Reads the page's dialog options and shows the native GTK file or folder chooser for them.
 * open_file_dialog configures the chooser, hands the reply to a heap-allocated DialogCall and
 * returns while the dialog is still open. The main loop later runs on_response, which builds the
 * answer, sends it and releases both the call record and the dialog. Each filter's extensions pass
 * through extension_glob on the way, since GTK patterns distinguish case.
 */
#include "desktop/file_dialog.hpp"

#include <cctype>

#include "common/command_args.hpp"

namespace desktop {

namespace {

common::Error bad_option(std::string_view key, std::string_view cause) {
    return common::invalid_args(key, "open", cause);
}

// What one open dialog needs until its response arrives. Allocated in open_file_dialog and deleted
// in on_response, which therefore must run only once per dialog.
struct DialogCall {
    launcher::Reply reply;
    bool multiple = false;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* call = static_cast<DialogCall*>(data);
    // Stays null for any response other than accept, so a cancelled dialog still answers the page.
    launcher::JsonValue answer = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        // With `multiple` the answer is a list even when a single path was picked, so its shape
        // depends on the request and not on the selection.
        if (call->multiple) {
            answer = launcher::JsonValue::array();
            GSList* names = gtk_file_chooser_get_filenames(chooser);
            for (GSList* item = names; item != nullptr; item = item->next) {
                answer.push_back(std::string(static_cast<const char*>(item->data)));
            }
            g_slist_free_full(names, g_free);
        } else if (char* name = gtk_file_chooser_get_filename(chooser)) {
            answer = std::string(name);
            g_free(name);
        }
    }
    // The reply lives inside `call`, so it has to be used before the delete.
    call->reply(std::move(answer));
    delete call;
    // Drops the reference that gtk_file_chooser_native_new gave to open_file_dialog, which kept
    // the dialog alive while it was shown.
    g_object_unref(dialog);
}

}  // namespace

common::Result<DialogOptions> read_dialog_options(const launcher::JsonValue& options) {
    DialogOptions out;
    if (options.is_null()) return out;
    if (!options.is_object()) return common::fail(bad_option("options", "expected an object"));
    auto flag = [&](const char* key, bool& target) -> common::Result<> {
        // Null counts as absent here, so the member keeps its default.
        if (!options.contains(key) || options[key].is_null()) return {};
        if (!options[key].is_boolean()) return common::fail(bad_option(key, "expected a boolean"));
        target = options[key].get<bool>();
        return {};
    };
    auto text = [&](const char* key, std::string& target) -> common::Result<> {
        if (!options.contains(key) || options[key].is_null()) return {};
        if (!options[key].is_string()) return common::fail(bad_option(key, "expected a string"));
        target = options[key].get<std::string>();
        return {};
    };
    if (auto r = flag("directory", out.directory); !r) return std::unexpected(r.error());
    if (auto r = flag("multiple", out.multiple); !r) return std::unexpected(r.error());
    if (auto r = text("title", out.title); !r) return std::unexpected(r.error());
    if (auto r = text("defaultPath", out.default_path); !r) return std::unexpected(r.error());
    if (options.contains("filters") && !options["filters"].is_null()) {
        const auto& filters = options["filters"];
        if (!filters.is_array()) return common::fail(bad_option("filters", "expected a list"));
        for (const auto& f : filters) {
            if (!f.is_object() || !f.contains("extensions") || !f["extensions"].is_array())
                return common::fail(bad_option("filters", "expected {name, extensions}"));
            DialogFilter filter;
            if (f.contains("name") && f["name"].is_string()) filter.name = f["name"].get<std::string>();
            for (const auto& ext : f["extensions"]) {
                // One bad extension rejects the entire request; the filters read so far are
                // discarded with `out`.
                if (!ext.is_string()) return common::fail(bad_option("filters", "an extension must be a string"));
                filter.extensions.push_back(ext.get<std::string>());
            }
            out.filters.push_back(std::move(filter));
        }
    }
    return out;
}

std::string extension_glob(const std::string& extension) {
    // "*" and the empty string both mean any file; without this case "*" would be escaped below
    // and match only a literal star.
    if (extension == "*" || extension.empty()) return "*";
    std::string glob = "*.";
    for (unsigned char c : extension) {
        if (std::isalpha(c)) {
            // Each letter becomes a set of both cases, while digits pass through unchanged: "7z"
            // gives "*.7[zZ]".
            glob += '[';
            glob += static_cast<char>(std::tolower(c));
            glob += static_cast<char>(std::toupper(c));
            glob += ']';
        } else if (c == '[' || c == ']' || c == '*' || c == '?') {
            glob += '[';
            glob += static_cast<char>(c);
            glob += ']';
        } else {
            glob += static_cast<char>(c);
        }
    }
    return glob;
}

void open_file_dialog(GtkWindow* parent, const DialogOptions& options, launcher::Reply reply) {
    const GtkFileChooserAction action =
        options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    const std::string title = !options.title.empty() ? options.title : options.directory ? "Select Folder" : "Open File";
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title.c_str(), parent, action, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, options.multiple);
    for (const auto& f : options.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        if (!f.name.empty()) gtk_file_filter_set_name(filter, f.name.c_str());
        for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, extension_glob(ext).c_str());
        gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    }
    // A folder is opened as it is and an existing file is preselected in its folder. For a path
    // that does not exist the parent is tried: "/data/new/a.txt" opens "/data/new" if that is a
    // folder, and otherwise the chooser keeps its own starting place.
    if (!options.default_path.empty()) {
        const char* path = options.default_path.c_str();
        if (g_file_test(path, G_FILE_TEST_IS_DIR)) {
            gtk_file_chooser_set_current_folder(chooser, path);
        } else if (g_file_test(path, G_FILE_TEST_EXISTS)) {
            gtk_file_chooser_set_filename(chooser, path);
        } else if (char* folder = g_path_get_dirname(path)) {
            if (g_file_test(folder, G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, folder);
            g_free(folder);
        }
    }
    // `multiple` is copied because `options` is only borrowed and may be gone by the time the user
    // answers.
    auto* call = new DialogCall{std::move(reply), options.multiple};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), call);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace desktop
