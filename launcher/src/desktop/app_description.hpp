#pragma once
// The fixed data the shell builds the application from: identity, the one window record and the embedded
// page files. The page's content-security policy (content_policy.hpp) and the permission table
// (permissions.hpp) are compiled-in tables that the shell reads where it needs them.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "desktop/page_file_list.hpp"
#include "desktop/page_files.hpp"
#include "main/startup.hpp"

namespace desktop {

struct WindowRecord {
    std::string label = "main";
    std::string page = "index.html";
    std::string title = "SORVANE";
    int width = 1120;
    int height = 740;
    int min_width = 860;
    int min_height = 580;
    bool resizable = true;
    bool decorations = false;
    bool create_at_start = false;  // the setup step creates it
    std::string background = "#07142b";
};

struct AppDescription {
    std::string identifier = launcher::app_identifier;
    std::string product_name = "SORVANE";
    std::string version = launcher::app_version;
    std::string package_name = "sorvane-launcher";
    std::vector<WindowRecord> windows;
    std::span<const EmbeddedFile> page_files;
    std::span<const EmbeddedFile> icons;
};

// Fails when a page file of the table is missing from the executable.
common::Result<AppDescription> build_app_description();

}  // namespace desktop
