#include "lib/mod_files.hpp"

#include "common/text.hpp"
#include "lib/mod_names.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace modman {

std::string mod_name_of(const std::string& path) { return common::utf8_lossy(platform::file_name(path)); }

ModResult<std::vector<std::string>> list_mod_files(const std::string& folder) {
    auto entries = platform::list_folder(folder);
    if (!entries) {
        auto error = from_os_error(entries.error());
        // Only a folder that is really not there lists as empty; something else of that name is an error.
        if (error.kind == ModErrorKind::NotFound && !platform::exists(folder)) return std::vector<std::string>{};
        return std::unexpected(error);
    }
    std::vector<std::string> mods;
    for (const auto& entry : *entries) {
        if (!has_mod_extension(common::utf8_lossy(entry.name))) continue;
        auto path = platform::join(folder, entry.name);
        if (platform::is_file(path)) mods.push_back(std::move(path));
    }
    return mods;
}

ModResult<std::optional<std::string>> find_mod(const std::string& folder, std::string_view name) {
    auto mods = list_mod_files(folder);
    if (!mods) return std::unexpected(mods.error());
    std::vector<std::string> names;
    names.reserve(mods->size());
    for (const auto& path : *mods) names.push_back(platform::file_name(path));
    auto match = match_mod_name(names, name);
    if (!match) return std::unexpected(match.error());
    if (!*match) return std::optional<std::string>{};
    return std::optional<std::string>(std::move((*mods)[**match]));
}

}  // namespace modman
