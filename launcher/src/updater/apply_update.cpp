#include "updater/apply_update.hpp"

#include <algorithm>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "common/text.hpp"
#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/zip.hpp"
#include "updater/journal.hpp"
#include "updater/update_files.hpp"

namespace updater {

using common::Result;

namespace {

struct UpdateMember {
    UpdatePath path;
    std::string bytes;
};

struct Extracted {
    std::vector<UpdateMember> members;
    std::optional<std::string> launcher_bytes;
    bool runtime_replaced = false;
};

bool is_exactly(const UpdatePath& p, std::string_view name) { return p.size() == 1 && p[0] == name; }

Result<Extracted> extract(const platform::File& file) {
    auto zip = platform::ZipArchive::open(file);
    if (!zip) return common::fail_with_context(std::move(zip.error()), "Opening downloaded ZIP archive");
    Extracted out;
    for (std::size_t i = 0; i < zip->count(); ++i) {
        auto member = zip->open_member(i);
        if (!member) return common::fail_with_context(std::move(member.error()), "Reading ZIP entry");
        const auto& entry = member->entry();
        if (entry.name.ends_with('/') || entry.name.ends_with('\\')) continue;
        auto path = sanitize_update_path(entry.name);
        if (!path) continue;
        std::string shown = update_path_text(*path);
        if (entry.size > largest_update_member)
            return common::fail(fmt::format("Archive member {} exceeds size limit", shown));

        std::string bytes;
        bytes.reserve(entry.size);
        std::vector<char> buffer(65536);
        for (;;) {
            auto n = member->read(buffer);
            if (!n) return common::fail_with_context(std::move(n.error()), fmt::format("Extracting {}", shown));
            if (*n == 0) break;
            bytes.append(buffer.data(), *n);
            if (bytes.size() > largest_update_member)
                return common::fail(fmt::format("Archive member {} exceeded size limit", shown));
        }
        if (is_exactly(*path, launcher_exe_name)) {
            out.launcher_bytes = std::move(bytes);
            continue;
        }
        if (is_exactly(*path, runtime_exe_name)) out.runtime_replaced = true;
        out.members.push_back({std::move(*path), std::move(bytes)});
    }
    return out;
}

// The files directly in the install folder's shader folder that no member replaces.
std::vector<UpdatePath> stale_shader_files(const std::string& install_folder,
                                           const std::vector<UpdateMember>& members) {
    std::set<std::string> names;
    for (const auto& m : members) {
        if (m.path.size() < 2 || m.path[0] != shader_folder_name) continue;
        names.insert(platform::name_key(update_path_text(UpdatePath(m.path.begin() + 1, m.path.end()))));
    }
    std::vector<UpdatePath> stale;
    if (names.empty()) return stale;
    auto entries = platform::list_folder(platform::join(install_folder, shader_folder_name));
    if (!entries) return stale;
    for (const auto& e : *entries) {
        if (e.type != platform::FileType::file) continue;
        if (names.contains(platform::name_key(e.name))) continue;
        stale.push_back({std::string(shader_folder_name), e.name});
    }
    return stale;
}

Result<> write_new_file(const std::string& path, std::string_view bytes, std::string_view operation) {
    if (auto r = file_operation(operation); !r) return r;
    auto f = platform::File::create_new(path);
    if (!f) return common::fail(std::move(f.error()));
    if (auto r = f->write_all(bytes); !r) return r;
    if (auto r = f->flush_to_disk(); !r) return r;
    return f->close();
}

// Removes the temporary backup folder unless it became the rollback folder.
struct BackupFolder {
    std::string path;
    bool kept = false;
    ~BackupFolder() {
        // One that stays is a leftover, which the next start removes.
        if (!path.empty() && !kept && file_operation("remove backup folder")) (void)platform::remove_tree(path);
    }
};

Result<Journal> back_up(const std::string& install_folder, const std::vector<UpdatePath>& destinations,
                        const std::string& backup_folder, std::string launcher_sha) {
    Journal journal;
    journal.launcher_sha = std::move(launcher_sha);
    std::set<std::string> seen;
    for (const auto& dest : destinations) {
        std::string text = update_path_text(dest);
        if (!seen.insert(platform::name_key(text)).second) return common::fail("Duplicate update destination");
        std::string target = update_target(install_folder, dest);
        auto info = platform::lstat(target);
        if (!info && !info.error().is_not_found()) return common::fail(std::move(info.error()));
        if (info) {
            auto old = platform::read_file(target, largest_update_file);
            if (!old) return common::fail(std::move(old.error()));
            // The backup is a second name of the old file where the file system allows it: every later
            // write replaces a target by a rename and never writes into it, so that name keeps the old
            // bytes. Elsewhere it is a flushed copy.
            std::string backup = platform::join(backup_folder, std::to_string(journal.files.size()));
            auto linked = file_operation("write backup");
            if (!linked) return common::fail(std::move(linked.error()));
            if (info->type != platform::FileType::file || !platform::hard_link(target, backup))
                if (auto r = write_new_file(backup, *old, "write backup"); !r)
                    return common::fail(std::move(r.error()));
            journal.files.push_back({std::move(text), sha256_hex(*old)});
        } else {
            journal.files.push_back({std::move(text), std::nullopt});
        }
    }
    return journal;
}

}  // namespace

Result<AppliedUpdate> apply_update_archive(platform::File archive, const std::string& install_folder,
                                           const RunningProgram& program) {
    const std::string rollback = platform::join(install_folder, rollback_folder_name);
    auto present = platform::lstat(rollback);
    if (present) return common::fail("Restart SORVANE to recover the previous update");
    if (!present.error().is_not_found()) return common::fail(std::move(present.error()));

    auto extracted = extract(archive);
    archive.close();
    if (!extracted) return common::fail(std::move(extracted.error()));
    if (extracted->members.empty() && !extracted->launcher_bytes)
        return common::fail("Downloaded release archive contained no SORVANE files");

    auto& members = extracted->members;
    std::stable_sort(members.begin(), members.end(), [](const UpdateMember& a, const UpdateMember& b) {
        return is_exactly(a.path, runtime_exe_name) && !is_exactly(b.path, runtime_exe_name);
    });
    std::vector<UpdatePath> destinations;
    for (const auto& m : members) destinations.push_back(m.path);
    auto stale = stale_shader_files(install_folder, members);
    destinations.insert(destinations.end(), stale.begin(), stale.end());

    std::string launcher_sha;
    if (extracted->launcher_bytes) {
        launcher_sha = sha256_hex(*extracted->launcher_bytes);
    } else {
        auto exe = program.executable_path();
        if (!exe) return common::fail(std::move(exe.error()));
        auto bytes = platform::read_file(*exe, largest_update_file);
        if (!bytes) return common::fail(std::move(bytes.error()));
        launcher_sha = sha256_hex(*bytes);
    }

    BackupFolder backup;
    {
        auto made = file_operation("create backup folder");
        if (!made) return common::fail(std::move(made.error()));
        auto folder = platform::create_temp_folder(install_folder, backup_folder_prefix);
        if (!folder) return common::fail(std::move(folder.error()));
        backup.path = std::move(*folder);
    }
    auto journal = back_up(install_folder, destinations, backup.path, std::move(launcher_sha));
    if (!journal) return common::fail(std::move(journal.error()));
    auto text = write_journal(*journal);
    if (!text) return common::fail(std::move(text.error()));
    if (auto r = write_new_file(platform::join(backup.path, journal_name), *text, "write journal"); !r)
        return common::fail(std::move(r.error()));
    if (auto r = platform::flush_folder(backup.path); !r) return common::fail(std::move(r.error()));
    {
        auto moved = file_operation("rename backup folder");
        if (moved) moved = platform::rename_noreplace(backup.path, rollback);
        if (!moved) return common::fail(std::move(moved.error()));
        backup.kept = true;
    }
    if (auto r = platform::flush_folder(install_folder); !r) return common::fail(std::move(r.error()));

    // From here on the rollback folder stays, whatever happens; the caller rolls back on failure.
    std::set<std::string> written_folders;
    for (const auto& m : members) {
        std::string target = update_target(install_folder, m.path);
        if (auto r = write_update_file(target, m.bytes, FolderFlush::by_caller); !r)
            return common::fail(std::move(r.error()));
        written_folders.insert(*platform::parent(target));
    }
    for (const auto& folder : written_folders)
        if (auto r = platform::flush_folder(folder); !r) return common::fail(std::move(r.error()));
    for (const auto& s : stale) {
        auto removed = file_operation("remove stale file");
        if (removed) removed = platform::remove_file(update_target(install_folder, s));
        if (!removed) return common::fail(std::move(removed.error()));
    }
    if (!stale.empty())
        if (auto r = platform::flush_folder(platform::join(install_folder, shader_folder_name)); !r)
            return common::fail(std::move(r.error()));

    if (auto r = write_new_file(platform::join(rollback, complete_marker_name), "", "write marker"); !r)
        return common::fail(std::move(r.error()));
    if (auto r = platform::flush_folder(rollback); !r) return common::fail(std::move(r.error()));

    return AppliedUpdate{std::move(extracted->launcher_bytes), extracted->runtime_replaced};
}

}  // namespace updater
