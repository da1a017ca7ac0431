#pragma once
// What the page asks of an open-file or open-folder dialog.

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

}  // namespace desktop
