#pragma once
// The native open-file and open-folder dialogs. The dialog runs without a nested main loop; its answer
// is the picked path, the list of picked paths (multiple), or null when cancelled.

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "common/error.hpp"
#include "main/app.hpp"

namespace desktop {

struct DialogFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot; "*" for any
};

struct DialogOptions {
    bool directory = false;
    bool multiple = false;
    std::string title;
    std::string default_path;
    std::vector<DialogFilter> filters;
};

// Reads {directory, multiple, title, defaultPath, filters: [{name, extensions}]}; every key optional.
common::Result<DialogOptions> read_dialog_options(const launcher::JsonValue& options);

// The glob that matches a file extension without regard to ASCII case ("dll" -> "*.[dD][lL][lL]").
std::string extension_glob(const std::string& extension);

void open_file_dialog(GtkWindow* parent, const DialogOptions& options, launcher::Reply reply);

}  // namespace desktop
