#include "lib/folder_lock.hpp"

#include <ctime>

#include <fmt/format.h>

#include "common/text.hpp"
#include "lib/folder_layout.hpp"
#include "lib/safety_checks.hpp"
#include "platform/path.hpp"

namespace modman {

namespace {

constexpr std::size_t kRandomLength = 6;

bool is_random_suffix(std::string_view s) {
    if (s.size() != kRandomLength) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

}  // namespace

bool is_temp_file_name(std::string_view name) {
    return name.starts_with(kTempFilePrefix) && is_random_suffix(name.substr(kTempFilePrefix.size()));
}

void remove_stale_temp_files(const std::string& mods_dir) {
    auto entries = platform::list_folder(mods_dir);
    if (!entries) return;
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    for (const auto& entry : *entries) {
        if (entry.type != platform::FileType::file || !is_temp_file_name(entry.name)) continue;
        auto path = platform::join(mods_dir, entry.name);
        auto info = platform::lstat(path);
        if (!info || info->type != platform::FileType::file) continue;
        if (now - info->modified_unix < kStaleTempAge.count()) continue;
        (void)platform::remove_file(path);
    }
}

ModResult<platform::ExclusiveFileLock> lock_mods_folder(const std::string& mods_dir, bool create) {
    if (create) {
        if (auto r = platform::create_folders(mods_dir); !r) return os_fail(r.error());
    } else if (!platform::exists(mods_dir)) {
        return platform::ExclusiveFileLock{};
    }
    // Opened by name like every file the library writes: a link there is refused with the library's own
    // message, and anything else than a file is named. The lock itself refuses both again, so that nothing
    // put there meanwhile is written through or waited for.
    const auto lock_file = platform::join(mods_dir, kFolderLockFile);
    if (auto r = refuse_link(lock_file); !r) return std::unexpected(r.error());
    if (auto info = platform::lstat(lock_file); info && info->type != platform::FileType::file)
        return mod_fail(ModErrorKind::InvalidInput,
                        fmt::format("{} is not a regular file", common::printable(lock_file)));
    bool held_elsewhere = false;
    auto lock = platform::ExclusiveFileLock::acquire_within(lock_file, kFolderLockWait, held_elsewhere);
    if (!lock) {
        if (held_elsewhere) return mod_fail(ModErrorKind::Other, std::string(kFolderBusyMessage));
        return os_fail(lock.error());
    }
    remove_stale_temp_files(mods_dir);
    return std::move(*lock);
}

}  // namespace modman
