/*
 * Shows a native file or folder chooser and delivers its answer through a callback.
 * open_file_dialog sets up the chooser, moves the reply into a heap-allocated DialogCall, shows
 * the dialog and returns without an answer. The main loop later enters on_response, which turns
 * the choice into JSON, replies, and releases both the call and the dialog.
 */
#include "desktop/gtk/file_dialog.hpp"

namespace desktop {

namespace {

struct DialogCall {
    launcher::Reply reply;
    bool multiple = false;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* call = static_cast<DialogCall*>(data);
    // Stays null for every response other than accept.
    launcher::JsonValue answer = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        if (call->multiple) {
            answer = launcher::JsonValue::array();
            GSList* names = gtk_file_chooser_get_filenames(chooser);
            for (GSList* item = names; item != nullptr; item = item->next) {
                answer.push_back(std::string(static_cast<const char*>(item->data)));
            }
            // The caller owns both the list and its strings, so both are freed here; the answer
            // already holds copies.
            g_slist_free_full(names, g_free);
        } else if (char* name = gtk_file_chooser_get_filename(chooser)) {
            answer = std::string(name);
            g_free(name);
        }
    }
    // Must come before the delete, because the reply lives inside the call.
    call->reply(std::move(answer));
    delete call;
    g_object_unref(dialog);
}

}  // namespace

void open_file_dialog(GtkWindow* parent, const DialogOptions& options, launcher::Reply reply) {
    const GtkFileChooserAction action =
        options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    const std::string title = !options.title.empty() ? options.title
                              : options.directory    ? "Select Folder"
                                                     : "Open File";
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title.c_str(), parent, action, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, options.multiple);
    for (const auto& f : options.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        if (!f.name.empty()) gtk_file_filter_set_name(filter, f.name.c_str());
        for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, extension_glob(ext).c_str());
        gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    }
    if (!options.default_path.empty()) {
        const char* path = options.default_path.c_str();
        // Tried from most to least exact: a folder is opened, an existing file is preselected, and
        // a missing file falls back to its parent. With "/data/new.txt" absent, the chooser starts
        // in "/data" if that is a folder.
        if (g_file_test(path, G_FILE_TEST_IS_DIR)) {
            gtk_file_chooser_set_current_folder(chooser, path);
        } else if (g_file_test(path, G_FILE_TEST_EXISTS)) {
            gtk_file_chooser_set_filename(chooser, path);
        } else if (char* folder = g_path_get_dirname(path)) {
            if (g_file_test(folder, G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, folder);
            g_free(folder);
        }
    }
    // Ownership passes to on_response, which deletes it.
    auto* call = new DialogCall{std::move(reply), options.multiple};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), call);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace desktop
