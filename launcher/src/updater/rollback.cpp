#include "updater/rollback.hpp"

#include <set>

#include <fmt/format.h>

#include "common/text.hpp"
#include "platform/path.hpp"
#include "updater/journal.hpp"
#include "updater/update_files.hpp"

namespace updater {

using common::Result;

namespace {

bool exists_entry(const std::string& path, Result<>& failure) {
    auto info = platform::lstat(path);
    if (info) return true;
    if (!info.error().is_not_found()) failure = common::fail(std::move(info.error()));
    return false;
}

bool should_commit(const std::string& rollback, const Journal& journal, const std::optional<std::string>& launcher,
                   Result<>& failure) {
    if (!launcher) return false;
    auto marker = platform::lstat(platform::join(rollback, complete_marker_name));
    if (!marker || marker->type != platform::FileType::file) return false;
    auto bytes = platform::read_file(*launcher, largest_update_file);
    if (!bytes) {
        failure = common::fail(std::move(bytes.error()));
        return false;
    }
    return sha256_hex(*bytes) == journal.launcher_sha;
}

// The folders of a new file's path, deepest first, as far as they are empty; a missing one is passed over
// (the update may have ended before it made all of them).
Result<> remove_empty_folders(const std::string& install_folder, UpdatePath folder) {
    for (folder.pop_back(); !folder.empty(); folder.pop_back()) {
        const std::string path = update_target(install_folder, folder);
        auto info = platform::lstat(path);
        if (!info) {
            if (info.error().is_not_found()) continue;
            return common::fail(std::move(info.error()));
        }
        if (info->type != platform::FileType::folder) return {};
        auto removed = file_operation("remove empty folder");
        if (removed) removed = platform::remove_empty_folder(path);
        if (!removed) {
            if (removed.error().kind == common::ErrorKind::not_empty) return {};
            return common::fail(std::move(removed.error()));
        }
        if (auto r = platform::flush_folder(*platform::parent(path)); !r) return common::fail(std::move(r.error()));
    }
    return {};
}

Result<> restore_entry(const std::string& install_folder, const std::string& rollback, const JournalEntry& entry,
                       std::size_t position) {
    if (!common::is_valid_utf8(entry.path)) return common::fail("Invalid update path");
    auto checked = sanitize_update_path(entry.path);
    if (!checked || *checked != stored_path_components(entry.path) ||
        *checked == UpdatePath{std::string(launcher_exe_name)})
        return common::fail("Unexpected rollback destination");
    const std::string target = update_target(install_folder, *checked);

    if (entry.old_sha) {
        auto backup = platform::read_file(platform::join(rollback, std::to_string(position)), largest_update_file);
        if (!backup) return common::fail(std::move(backup.error()));
        if (sha256_hex(*backup) != *entry.old_sha) return common::fail("Damaged update backup");
        auto current = platform::read_file(target, largest_update_file);
        if (current && *current == *backup) return {};
        return write_update_file(target, *backup);
    }
    Result<> failure;
    if (exists_entry(target, failure)) {
        auto removed = file_operation("remove new file");
        if (removed) removed = platform::remove_file(target);
        if (!removed) return common::fail(std::move(removed.error()));
        if (auto parent = platform::parent(target))
            if (auto r = platform::flush_folder(*parent); !r) return common::fail(std::move(r.error()));
    }
    if (!failure) return failure;
    // Folders that the update made for the file go too, as far as they are empty now, whether the file
    // was ever written or not.
    return remove_empty_folders(install_folder, *checked);
}

// Moves the rollback folder into a new ".sorvane-done-" folder and deletes that.
Result<> retire(const std::string& install_folder, const std::string& rollback) {
    auto made = file_operation("create done folder");
    if (!made) return common::fail(std::move(made.error()));
    auto done = platform::create_temp_folder(install_folder, done_folder_prefix);
    if (!done) return common::fail(std::move(done.error()));
    auto moved = file_operation("rename rollback folder");
    if (moved) moved = platform::rename_noreplace(rollback, platform::join(*done, "completed"));
    if (!moved) {
        // One that stays is a leftover, which the next start removes.
        if (file_operation("remove done folder")) (void)platform::remove_empty_folder(*done);
        return common::fail(std::move(moved.error()));
    }
    if (auto r = platform::flush_folder(install_folder); !r) return common::fail(std::move(r.error()));
    if (file_operation("remove done folder")) (void)platform::remove_tree(*done);
    return {};
}

// The folders the update writer may have left a temporary file in: the install folder and each
// destination's folder.
void remove_writer_leftovers(const std::string& install_folder, const Journal& journal) {
    std::set<std::string> folders = {install_folder};
    for (const auto& e : journal.files) {
        auto parts = stored_path_components(e.path);
        if (parts.size() < 2) continue;
        parts.pop_back();
        folders.insert(update_target(install_folder, parts));
    }
    for (const auto& f : folders) remove_update_temp_files(f);
}

// ".sorvane-backup-" and ".sorvane-done-" folders of an update that ended before it could remove them
// (6 random characters after the prefix).
std::vector<std::string> leftover_update_folders(const std::string& install_folder) {
    std::vector<std::string> out;
    auto entries = platform::list_folder(install_folder);
    if (!entries) return out;
    for (const auto& e : *entries) {
        if (e.type != platform::FileType::folder) continue;
        for (auto prefix : {backup_folder_prefix, done_folder_prefix})
            if (e.name.size() == prefix.size() + 6 && e.name.starts_with(prefix))
                out.push_back(platform::join(install_folder, e.name));
    }
    return out;
}

}  // namespace

Result<platform::ExclusiveFileLock> lock_install_folder(const std::string& install_folder) {
    bool held_elsewhere = false;
    auto lock =
        platform::ExclusiveFileLock::try_acquire(platform::join(install_folder, install_lock_name), held_elsewhere);
    if (!lock) {
        if (held_elsewhere)
            return common::fail_with_context(std::move(lock.error()), "Another SORVANE installation is running");
        return common::fail(std::move(lock.error()));
    }
    return lock;
}

Result<> roll_back_update(const std::string& install_folder, const std::optional<std::string>& running_launcher) {
    const std::string rollback = platform::join(install_folder, rollback_folder_name);
    Result<> failure;
    if (!exists_entry(rollback, failure)) return failure;

    auto text = platform::read_file(platform::join(rollback, journal_name));
    if (!text) return common::fail(std::move(text.error()));
    auto journal = parse_journal(*text);
    if (!journal) return common::fail(std::move(journal.error()));

    bool commit = should_commit(rollback, *journal, running_launcher, failure);
    if (!failure) return failure;
    // First what an interrupted write left beside its target, so that the folders it lay in count as
    // empty below.
    remove_writer_leftovers(install_folder, *journal);
    if (!commit) {
        for (std::size_t i = journal->files.size(); i-- > 0;)
            if (auto r = restore_entry(install_folder, rollback, journal->files[i], i); !r) return r;
    }
    return retire(install_folder, rollback);
}

Result<> recover_interrupted_update(const RunningProgram& program) {
    auto exe = program.executable_path();
    if (!exe) return common::fail(std::move(exe.error()));
    auto folder = platform::parent(*exe);
    if (!folder) return common::fail("Missing install directory");

    Result<> failure;
    bool journal = exists_entry(platform::join(*folder, rollback_folder_name), failure);
    if (!failure) return failure;
    if (!journal && leftover_update_folders(*folder).empty() && !has_update_temp_files(*folder)) return {};

    auto lock = lock_install_folder(*folder);
    if (!lock) {
        // Leftovers alone are no reason to stop: another launcher may be creating them right now.
        if (!journal) return {};
        return common::fail(std::move(lock.error()));
    }
    if (journal) {
        if (auto r = roll_back_update(*folder, *exe); !r)
            return common::fail_with_context(std::move(r.error()), "Restoring an interrupted SORVANE update");
    }
    // Listed again under the lock: another launcher may have finished with them meanwhile. Under the lock
    // no update is at work in the folder, so every one of them was left by a process that ended.
    for (const auto& f : leftover_update_folders(*folder))
        if (file_operation("remove leftover folder")) (void)platform::remove_tree(f);
    remove_update_temp_files(*folder);
    return {};
}

Result<> recover_interrupted_update() { return recover_interrupted_update(ThisProgram()); }

}  // namespace updater
