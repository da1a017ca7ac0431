#include "saves/save_import.hpp"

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

    // A target that cannot be looked at is never taken as absent: that would put the copy in its place
    // without a backup.
    bool had_saves = true;
    if (auto info = platform::lstat(target); !info) {
        if (info.error().kind != common::ErrorKind::not_found)
            return common::fail_with_context(std::move(info.error()), fmt::format("Examining {}", target));
        had_saves = false;
    }

    auto staging = platform::create_temp_folder(game_dir, ".sorvane-saves-import-");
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
