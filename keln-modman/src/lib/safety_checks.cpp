#include "lib/safety_checks.hpp"

#include <fmt/format.h>

#include "common/text.hpp"
#include "lib/folder_layout.hpp"
#include "platform/absolute_path.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace modman {

std::optional<std::string> find_game_folder(const std::string& path) {
    if (path.empty()) return std::nullopt;
    auto absolute = platform::absolute_path(path);
    if (!absolute) return std::nullopt;
    std::optional<std::string> folder = *absolute;
    while (folder && !folder->empty()) {
        if (platform::is_file(platform::join(*folder, kGameExecutable))) return folder;
        folder = platform::parent(*folder);
    }
    return std::nullopt;
}

ModResult<> check_mods_folder(const std::string& mods_dir) {
    if (mods_dir.empty()) return mod_fail(ModErrorKind::InvalidInput, "cannot make an empty path absolute");
    // A file, pipe or device where the folder should be: no operation could write into it.
    if (auto info = platform::stat(mods_dir); info && info->type != platform::FileType::folder)
        return mod_fail(ModErrorKind::InvalidInput,
                        fmt::format("the mods folder {} is not a folder", common::printable(mods_dir)));
    for (const auto& checked : {mods_dir, disabled_folder(mods_dir), removed_folder(mods_dir)}) {
        auto absolute = platform::absolute_path(checked);
        if (!absolute) return os_fail(absolute.error());
        auto resolved = platform::resolve_existing_part(*absolute);
        if (!resolved) return os_fail(resolved.error());
        auto game = find_game_folder(checked);
        if (!game) game = find_game_folder(*resolved);
        if (game) {
            return mod_fail(ModErrorKind::PermissionDenied,
                            fmt::format("{} is inside the game folder ({}), links and junctions followed, where "
                                        "Sorvane never writes; keep sorvane.exe and its mods in a folder of their own",
                                        common::printable(checked), common::printable(*game)));
        }
    }
    return {};
}

ModResult<> refuse_link(const std::string& path) {
    auto info = platform::lstat(path);
    if (!info) return {};
    if (info->type == platform::FileType::link) {
        return mod_fail(
            ModErrorKind::PermissionDenied,
            fmt::format("{} is a link or junction; Sorvane does not write through links", common::printable(path)));
    }
    return {};
}

bool same_file(const std::string& a, const std::string& b) {
    auto ca = platform::canonical(a);
    auto cb = platform::canonical(b);
    return ca && cb && *ca == *cb;
}

}  // namespace modman
