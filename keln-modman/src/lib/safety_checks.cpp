#include "lib/safety_checks.hpp"

#include <vector>

#include <fmt/format.h>

#include "common/text.hpp"
#include "lib/folder_layout.hpp"
#include "platform/absolute_path.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace modman {

namespace {

// The canonical path of an absolute path. A part that does not exist is put aside and its parent tried,
// upwards, and the parts put aside are joined back onto the first ancestor that resolves; when nothing
// resolves the path stays as it is.
ModResult<std::string> resolve_upwards(const std::string& absolute) {
    std::vector<std::string> aside;
    std::string current = absolute;
    for (;;) {
        auto canonical = platform::canonical(current);
        if (canonical) {
            std::string out = *canonical;
            for (auto it = aside.rbegin(); it != aside.rend(); ++it) out = platform::join(out, *it);
            return out;
        }
        auto error = from_os_error(canonical.error());
        if (error.kind != ModErrorKind::NotFound) return std::unexpected(error);
        auto name = platform::file_name(current);
        auto up = platform::parent(current);
        if (name.empty() || !up || up->empty()) return absolute;
        aside.push_back(name);
        current = *up;
    }
}

}  // namespace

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
    for (const auto& checked : {mods_dir, disabled_folder(mods_dir), removed_folder(mods_dir)}) {
        auto absolute = platform::absolute_path(checked);
        if (!absolute) return os_fail(absolute.error());
        auto resolved = resolve_upwards(*absolute);
        if (!resolved) return std::unexpected(resolved.error());
        auto game = find_game_folder(checked);
        if (!game) game = find_game_folder(*resolved);
        if (game) {
            return mod_fail(ModErrorKind::PermissionDenied,
                            fmt::format("{} is inside the game folder ({}), links and junctions followed, where "
                                        "Sorvane never writes; keep sorvane.exe and its mods in a folder of their own",
                                        common::utf8_lossy(checked), common::utf8_lossy(*game)));
        }
    }
    return {};
}

ModResult<> refuse_link(const std::string& path) {
    auto info = platform::lstat(path);
    if (!info) return {};
    if (info->type == platform::FileType::link) {
        return mod_fail(ModErrorKind::PermissionDenied,
                        fmt::format("{} is a link or junction; Sorvane does not write through links",
                                    common::utf8_lossy(path)));
    }
    return {};
}

bool same_file(const std::string& a, const std::string& b) {
    auto ca = platform::canonical(a);
    auto cb = platform::canonical(b);
    return ca && cb && *ca == *cb;
}

}  // namespace modman
