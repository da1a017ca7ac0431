#include "desktop/app_description.hpp"

#include <fmt/format.h>

#include "desktop/content_policy.hpp"
#include "desktop/permissions.hpp"

namespace desktop {

common::Result<AppDescription> build_app_description() {
    AppDescription description;
    description.windows.push_back(WindowRecord{});
    description.content_security_policy = std::string(kContentSecurityPolicy);
    for (auto name : kGrantedFrameworkCommands) description.permissions.emplace_back(name);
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
