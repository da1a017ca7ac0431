/*
 * Gathers the window record, page files and icons into one description, and fails if a required
 * page file is not embedded.
 */
#include "desktop/app_description.hpp"

#include <fmt/format.h>

namespace desktop {

common::Result<AppDescription> build_app_description() {
    AppDescription description;
    // The record's member defaults describe the launcher's only window.
    description.windows.push_back(WindowRecord{});
    description.page_files = embedded_page_files();
    description.icons = embedded_icons();
    for (auto required : kRequiredPageFiles) {
        bool found = false;
        for (const auto& file : description.page_files) found = found || file.path == required;
        if (!found) return common::fail(fmt::format("The page file {} is not embedded", required));
    }
    return description;
}

}  // namespace desktop
