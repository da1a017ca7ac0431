#include "lib/mod_operations.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "common/text.hpp"
#include "lib/folder_layout.hpp"
#include "lib/folder_lock.hpp"
#include "lib/load_order.hpp"
#include "lib/mod_files.hpp"
#include "lib/mod_list.hpp"
#include "lib/mod_names.hpp"
#include "lib/safety_checks.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/temp_file.hpp"

namespace modman {

namespace {

// How often an install retries when another program keeps putting a file of the same name in its way.
constexpr int kInstallAttempts = 100;

ModResult<> check_folder_and_name(const std::string& mods_dir, std::string_view name) {
    if (auto r = check_mods_folder(mods_dir); !r) return r;
    return validate_mod_name(name);
}

struct Copies {
    std::optional<std::string> enabled;
    std::optional<std::string> disabled;
    std::vector<std::string> all() const {
        std::vector<std::string> out;
        if (enabled) out.push_back(*enabled);
        if (disabled) out.push_back(*disabled);
        return out;
    }
};

ModResult<Copies> find_copies(const std::string& mods_dir, std::string_view name) {
    auto enabled = find_mod(mods_dir, name);
    if (!enabled) return std::unexpected(enabled.error());
    auto disabled = find_mod(disabled_folder(mods_dir), name);
    if (!disabled) return std::unexpected(disabled.error());
    return Copies{*enabled, *disabled};
}

ModError no_mod_named(std::string_view name) {
    return ModError{ModErrorKind::NotFound, fmt::format("there is no mod named {}", common::printable(name))};
}

// Copies the source's bytes into the open temporary file and closes it.
ModResult<> fill_temp_file(platform::File& temp, const std::string& source) {
    // A mod is as large as it is; only the launcher's own small files are read with a limit.
    auto bytes = platform::read_file(source, std::numeric_limits<std::uint64_t>::max());
    if (!bytes) return os_fail(bytes.error());
    if (auto r = temp.write_all(*bytes); !r) return os_fail(r.error());
    if (auto r = temp.flush_to_disk(); !r) return os_fail(r.error());
    if (auto r = temp.close(); !r) return os_fail(r.error());
    return {};
}

// Renames the finished temporary file to its mod name without ever replacing a mod: a mod that another
// program put there in the meantime is set aside when overwriting, and refused otherwise.
ModResult<> install_temp_file(const std::string& mods_dir, const std::string& temp, const std::string& target,
                              std::string_view name, bool overwrite) {
    for (int attempt = 0; attempt < kInstallAttempts; ++attempt) {
        auto renamed = platform::rename_noreplace(temp, target);
        if (renamed) return {};
        if (renamed.error().kind != common::ErrorKind::already_exists) return os_fail(renamed.error());
        if (!platform::lstat(target)) continue;  // gone again: try once more
        if (!platform::is_file(target)) {
            // Not a mod (a link to nothing, a folder, ...): replaced as before, a folder failing.
            if (auto r = platform::rename_replace(temp, target); !r) return os_fail(r.error());
            return {};
        }
        if (!overwrite)
            return mod_fail(ModErrorKind::AlreadyExists,
                            fmt::format("{} is already installed", common::printable(name)));
        if (auto r = move_to_removed(mods_dir, target); !r && r.error().kind != ModErrorKind::NotFound) return r;
    }
    return mod_fail(ModErrorKind::AlreadyExists, fmt::format("{} is already installed", common::printable(name)));
}

}  // namespace

ModResult<std::string> add_mod_file(const std::string& mods_dir, const std::string& source, bool overwrite) {
    if (auto r = check_mods_folder(mods_dir); !r) return std::unexpected(r.error());
    auto file_name = platform::file_name(source);
    if (file_name.empty() || !common::is_valid_utf8(file_name))
        return mod_fail(ModErrorKind::InvalidInput, fmt::format("{} is not a mod file", common::printable(source)));
    if (auto r = validate_mod_name(file_name); !r) return std::unexpected(r.error());
    if (!platform::is_file(source))
        return mod_fail(ModErrorKind::NotFound, fmt::format("{} is not a file", common::printable(source)));

    // D is created here rather than just before the copy, to hold the lock; a missing D has no copies that
    // the steps in between could refuse.
    auto lock = lock_mods_folder(mods_dir, true);
    if (!lock) return std::unexpected(lock.error());

    auto copies = find_copies(mods_dir, file_name);
    if (!copies) return std::unexpected(copies.error());
    auto existing = copies->all();
    for (const auto& copy : existing)
        if (same_file(copy, source))
            return mod_fail(ModErrorKind::InvalidInput, fmt::format("{} is that file already; use enable or disable",
                                                                    common::printable(file_name)));
    if (!existing.empty() && !overwrite)
        return mod_fail(ModErrorKind::AlreadyExists,
                        fmt::format("{} is already installed", common::printable(file_name)));

    // A fresh, exclusively created temporary name: a second program adding the same file at the same time
    // has its own, and no link left lying around is written through. It is deleted when dropped until it is
    // renamed into place.
    auto temp = platform::ScratchFile::create_bare(mods_dir, kTempFilePrefix);
    if (!temp) return os_fail(temp.error());

    if (auto r = fill_temp_file(temp->file(), source); !r) return std::unexpected(r.error());
    for (const auto& copy : existing) {
        // A copy that another program moved away in the meantime is no longer in the way.
        if (auto r = move_to_removed(mods_dir, copy); !r && r.error().kind != ModErrorKind::NotFound)
            return std::unexpected(r.error());
    }
    auto target = platform::join(mods_dir, file_name);
    if (auto r = install_temp_file(mods_dir, temp->path(), target, file_name, overwrite); !r)
        return std::unexpected(r.error());
    temp->keep();
    return target;
}

ModResult<> remove_mod_file(const std::string& mods_dir, std::string_view name) {
    if (auto r = check_folder_and_name(mods_dir, name); !r) return r;
    auto lock = lock_mods_folder(mods_dir, false);
    if (!lock) return std::unexpected(lock.error());
    auto copies = find_copies(mods_dir, name);
    if (!copies) return std::unexpected(copies.error());
    auto existing = copies->all();
    if (existing.empty()) return std::unexpected(no_mod_named(name));
    for (const auto& copy : existing)
        if (auto r = move_to_removed(mods_dir, copy); !r) return r;
    return {};
}

ModResult<> set_mod_file_enabled(const std::string& mods_dir, std::string_view name, bool enable) {
    if (auto r = check_folder_and_name(mods_dir, name); !r) return r;
    auto lock = lock_mods_folder(mods_dir, false);
    if (!lock) return std::unexpected(lock.error());
    auto disabled = disabled_folder(mods_dir);
    const auto& from_folder = enable ? disabled : mods_dir;
    const auto& to_folder = enable ? mods_dir : disabled;
    auto from = find_mod(from_folder, name);
    if (!from) return std::unexpected(from.error());
    auto to = find_mod(to_folder, name);
    if (!to) return std::unexpected(to.error());

    auto both = [&] {
        return mod_fail(ModErrorKind::AlreadyExists,
                        fmt::format("{} is both enabled and disabled; remove it, then add the copy you want",
                                    common::printable(name)));
    };
    if (*from && *to) return both();
    if (!*from && *to) return {};
    if (!*from) return std::unexpected(no_mod_named(name));

    if (auto r = platform::create_folders(to_folder); !r) return os_fail(r.error());
    auto target = platform::join(to_folder, platform::file_name(**from));
    if (auto r = platform::rename_noreplace(**from, target); !r) {
        // Another copy arrived in the target folder in the meantime: both stay where they are.
        if (r.error().kind == common::ErrorKind::already_exists && platform::is_file(target)) return both();
        return os_fail(r.error());
    }
    return {};
}

ModResult<> set_load_position(const std::string& mods_dir, std::string_view name, std::uint64_t position) {
    if (auto r = check_folder_and_name(mods_dir, name); !r) return r;
    if (position == 0) return mod_fail(ModErrorKind::InvalidInput, "positions start at 1");
    auto lock = lock_mods_folder(mods_dir, false);
    if (!lock) return std::unexpected(lock.error());
    auto text = read_load_order_text(mods_dir);
    if (!text) return std::unexpected(text.error());
    auto old_order = parse_load_order(*text);
    auto enabled = list_mod_files(mods_dir);
    if (!enabled) return std::unexpected(enabled.error());
    sort_in_list_order(*enabled, old_order);
    // The files' own names, as on disk.
    std::vector<std::string> current;
    current.reserve(enabled->size());
    for (const auto& path : *enabled) current.push_back(platform::file_name(path));

    auto index = match_mod_name(current, name);
    if (!index) return std::unexpected(index.error());
    if (!*index)
        return mod_fail(ModErrorKind::NotFound, fmt::format("{} is not an enabled mod", common::printable(name)));
    std::string moved = current[**index];
    // Read back, such a line would be taken as a comment, trimmed, split into several lines or changed.
    if (auto problem = load_order_line_problem(moved))
        return mod_fail(ModErrorKind::InvalidInput,
                        fmt::format("{}: {} cannot be listed; rename it", common::printable(moved), *problem));
    current.erase(current.begin() + static_cast<std::ptrdiff_t>(**index));
    auto at = std::min<std::uint64_t>(current.size(), position - 1);
    current.insert(current.begin() + static_cast<std::ptrdiff_t>(at), moved);

    // Stale names (in the file, matching no enabled mod) stay right after the name they followed in the old
    // order, or first when no name came before them; a run of them keeps its order.
    std::unordered_map<std::string, std::size_t> index_of;  // lower-cased name -> first place in current
    for (std::size_t i = 0; i < current.size(); ++i) index_of.emplace(common::ascii_lower(current[i]), i);
    std::vector<std::string> first;
    std::vector<std::vector<std::string>> after(current.size());
    std::optional<std::size_t> anchor;
    for (const auto& old_name : old_order) {
        if (auto found = index_of.find(common::ascii_lower(old_name)); found != index_of.end()) anchor = found->second;
        else (anchor ? after[*anchor] : first).push_back(old_name);
    }
    std::vector<std::string> names = std::move(first);
    for (std::size_t i = 0; i < current.size(); ++i) {
        names.push_back(std::move(current[i]));
        for (auto& stale : after[i]) names.push_back(std::move(stale));
    }
    return write_load_order(mods_dir, *text, names);
}

ModResult<> move_to_removed(const std::string& mods_dir, const std::string& file) {
    auto removed = removed_folder(mods_dir);
    if (auto r = platform::create_folders(removed); !r) return os_fail(r.error());
    auto name = platform::file_name(file);
    auto stem = platform::file_stem(name);
    auto extension = platform::extension(name).value_or("");
    // A name is taken when an entry of that name exists, its letter case ignored as on Windows.
    std::vector<std::string> taken;
    auto read_taken = [&] {
        taken.clear();
        if (auto entries = platform::list_folder(removed))
            for (auto& entry : *entries) taken.push_back(std::move(entry.name));
    };
    auto is_taken = [&](const std::string& candidate) {
        if (platform::lstat(platform::join(removed, candidate))) return true;
        return std::ranges::any_of(taken, [&](const std::string& t) { return names_match(t, candidate); });
    };
    read_taken();
    for (std::uint64_t n = 1;; ++n) {
        auto candidate = n == 1 ? name : fmt::format("{} ({}).{}", stem, n, extension);
        if (is_taken(candidate)) continue;
        auto renamed = platform::rename_noreplace(file, platform::join(removed, candidate));
        if (renamed) return {};
        // The name was taken in the meantime: look again and try the next one; nothing is ever overwritten.
        if (renamed.error().kind != common::ErrorKind::already_exists) return os_fail(renamed.error());
        read_taken();
    }
}

}  // namespace modman
