#include "saves/save_import.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/absolute_path.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/tree_copy.hpp"
#include "saves/save_discovery.hpp"

namespace saves {

namespace {

using common::Result;

// Whether one saves folder is the other or lies inside it, links followed as far as the paths exist.
Result<bool> overlap(const std::string& a, const std::string& b) {
    auto ra = platform::resolve_existing_part(a);
    if (!ra) return common::fail_with_context(std::move(ra.error()), fmt::format("Examining {}", a));
    auto rb = platform::resolve_existing_part(b);
    if (!rb) return common::fail_with_context(std::move(rb.error()), fmt::format("Examining {}", b));
    return platform::is_same_or_below(*ra, *rb) || platform::is_same_or_below(*rb, *ra);
}

constexpr std::string_view staging_prefix = ".sorvane-saves-import-";
constexpr std::string_view import_lock_name = ".sorvane-saves-import.lock";

bool is_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The copies that imports ended by a crash left in the game folder: folders (never links) named as this
// launcher names its copies. The caller holds the import lock file, so none of them is in use. A copy that
// cannot be removed stays for a later import.
void remove_stale_copies(const std::string& game_dir) {
    auto entries = platform::list_folder(game_dir);
    if (!entries) return;
    for (const auto& e : *entries) {
        if (e.type != platform::FileType::folder || e.name.size() != staging_prefix.size() + 6 ||
            !e.name.starts_with(staging_prefix))
            continue;
        if (std::all_of(e.name.begin() + staging_prefix.size(), e.name.end(), is_alnum))
            (void)platform::remove_tree(platform::join(game_dir, e.name));
    }
}

// Moves `target` to the first free backup name beside it; the backup folder's path.
Result<std::string> back_up(const std::string& target, const std::string& game_dir, std::int64_t now_unix) {
    for (unsigned counter = 0;; ++counter) {
        std::string backup = platform::join(game_dir, saves_backup_name(now_unix, counter));
        auto moved = platform::rename_noreplace(target, backup);
        if (moved) return backup;
        if (moved.error().kind != common::ErrorKind::already_exists)
            return common::fail_with_context(std::move(moved.error()), fmt::format("Backing up {}", target));
    }
}

}  // namespace

std::string saves_backup_name(std::int64_t now_unix, unsigned counter) {
    const std::int64_t seconds = now_unix < 0 ? 0 : now_unix;
    if (counter == 0) return fmt::format("saves-backup-{}", seconds);
    return fmt::format("saves-backup-{}-{}", seconds, counter);
}

Result<std::string> import_saves(const std::string& source, const std::string& data_dir, std::int64_t now_unix) {
    const std::string from = platform::join(source, kGameFolder, kSavesFolder);
    if (!platform::is_folder(from)) return common::fail(fmt::format("No saves in {}", source));

    const std::string game_dir = platform::join(data_dir, kGameFolder);
    const std::string target = platform::join(game_dir, kSavesFolder);
    auto overlapping = overlap(from, target);
    if (!overlapping) return std::unexpected(std::move(overlapping.error()));
    if (*overlapping)
        return common::fail(
            fmt::format("The saves of {} cannot be imported into {}: the two saves folders are the "
                        "same, or one lies inside the other",
                        source, data_dir));

    if (auto made = platform::create_folders(game_dir); !made) return std::unexpected(std::move(made.error()));

    // Imports into this data folder from every launcher process take turns: the lock file beside the saves
    // is held for the whole import, so a copy in progress is never taken for one that a crash left.
    const std::string lock_path = platform::join(game_dir, import_lock_name);
    bool held_elsewhere = false;
    auto lock = platform::ExclusiveFileLock::try_acquire(lock_path, held_elsewhere);
    if (!lock) {
        if (held_elsewhere)
            return common::fail(
                fmt::format("Another SORVANE is importing saves into {}; try again when it has finished", data_dir));
        return common::fail_with_context(std::move(lock.error()), fmt::format("Opening {}", lock_path));
    }
    remove_stale_copies(game_dir);

    // A target that cannot be looked at is never taken as absent: that would put the copy in its place
    // without a backup.
    bool had_saves = true;
    if (auto info = platform::lstat(target); !info) {
        if (info.error().kind != common::ErrorKind::not_found)
            return common::fail_with_context(std::move(info.error()), fmt::format("Examining {}", target));
        had_saves = false;
    }

    auto staging = platform::create_temp_folder(game_dir, staging_prefix);
    if (!staging) return common::fail_with_context(std::move(staging.error()), "Copying the saves");
    auto copied = platform::copy_tree(from, *staging);
    if (!copied) {
        (void)platform::remove_tree(*staging);
        return common::fail_with_context(std::move(copied.error()), "Copying the saves");
    }

    std::string note;
    std::string backup;
    if (had_saves) {
        auto moved = back_up(target, game_dir, now_unix);
        if (!moved) {
            (void)platform::remove_tree(*staging);
            return std::unexpected(std::move(moved.error()));
        }
        backup = *moved;
        note = fmt::format(" Your previous SORVANE saves were kept in {}.", backup);
    }
    if (auto placed = platform::rename_noreplace(*staging, target); !placed) {
        if (had_saves) (void)platform::rename_noreplace(backup, target);
        (void)platform::remove_tree(*staging);
        return common::fail_with_context(std::move(placed.error()),
                                         fmt::format("Moving the copied saves into {}", target));
    }
    return fmt::format("Imported {} save files.{}", *copied, note);
}

}  // namespace saves
