#include "updater/update_files.hpp"

#include <array>
#include <vector>

#include <fmt/format.h>

#include "common/text.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/sha256.hpp"
#include "platform/temp_file.hpp"

namespace updater {

using common::Result;

namespace {

constexpr std::array<std::string_view, 5> allowed_files = {"LICENSE", "README.md", runtime_exe_name, "CHANGELOG.md",
                                                           launcher_exe_name};
constexpr std::array<std::string_view, 4> allowed_folders = {"docs", "scripts", "licenses", shader_folder_name};

FileOperationHook& hook() {
    static FileOperationHook h;
    return h;
}

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool alnum(char c) { return is_drive_letter(c) || (c >= '0' && c <= '9'); }

}  // namespace

std::string update_path_text(const UpdatePath& path) {
    std::string out;
    for (const auto& c : path) {
        if (!out.empty()) out += '\\';
        out += c;
    }
    return out;
}

std::string update_target(const std::string& install_folder, const UpdatePath& path) {
    std::string out = install_folder;
    for (const auto& c : path) out = platform::join(out, c);
    return out;
}

UpdatePath stored_path_components(std::string_view text) {
    UpdatePath out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view c = text.substr(start, end - start);
        if (!c.empty() && !(c == "." && !out.empty())) out.emplace_back(c);
        start = end + 1;
    }
    return out;
}

std::optional<UpdatePath> sanitize_update_path(std::string_view name) {
    return sanitize_update_path(name, platform::name_rules());
}

std::optional<UpdatePath> sanitize_update_path(std::string_view name, const platform::NameRules& rules) {
    std::string text(name);
    for (char& c : text)
        if (c == '\\') c = '/';
    const bool trailing_separator = !text.empty() && text.back() == '/';
    std::string_view rest = text;
    while (rest.starts_with("./")) rest.remove_prefix(2);
    if (rest.empty() || trailing_separator) return std::nullopt;

    // Prefixes and roots: "C:...", "//server/share", "/...".
    if (rest.size() >= 2 && is_drive_letter(rest[0]) && rest[1] == ':') return std::nullopt;
    if (rest.front() == '/') return std::nullopt;

    UpdatePath parts;
    bool first = true;
    for (auto c : common::split(rest, '/')) {
        if (c.empty()) continue;
        if (c == ".") {
            if (first) return std::nullopt;  // a leading "."
            continue;
        }
        if (c == "..") return std::nullopt;
        if (!platform::names_itself(c, rules)) return std::nullopt;
        parts.emplace_back(c);
        first = false;
    }
    if (parts.empty()) return std::nullopt;

    if (parts.size() == 1) {
        for (auto f : allowed_files)
            if (parts[0] == f) return parts;
        return std::nullopt;
    }
    for (auto f : allowed_folders)
        if (parts[0] == f) return parts;
    return std::nullopt;
}

std::string sha256_hex(std::string_view bytes) { return platform::sha256_hex(bytes); }

void set_file_operation_hook(FileOperationHook h) { hook() = std::move(h); }

Result<> file_operation(std::string_view operation) {
    if (hook()) return hook()(operation);
    return {};
}

Result<> write_update_file(const std::string& target, std::string_view bytes) {
    return write_update_file(target, bytes, FolderFlush::now);
}

Result<> write_update_file(const std::string& target, std::string_view bytes, FolderFlush folder) {
    auto parent = platform::parent(target);
    if (!parent) return common::fail("Missing destination parent directory");
    if (parent->empty()) parent = ".";  // a bare name lies in the working folder
    if (!platform::is_folder(*parent)) {
        auto made = file_operation("create folders");
        // The folders that are made now, each flushed into the folder above it.
        std::vector<std::string> missing;
        for (std::optional<std::string> p = *parent; p && !p->empty() && !platform::exists(*p);
             p = platform::parent(*p))
            missing.push_back(*p);
        if (made) made = platform::create_folders(*parent);
        for (const auto& m : missing) {
            std::string above = platform::parent(m).value_or(".");
            if (made) made = platform::flush_folder(above.empty() ? "." : above);
        }
        if (!made)
            return common::fail_with_context(std::move(made.error()), fmt::format("Creating folder {}", *parent));
    }

    auto created = file_operation("create temp file");
    if (!created)
        return common::fail_with_context(std::move(created.error()), fmt::format("Creating temp file in {}", *parent));
    auto temp = platform::ScratchFile::create(*parent, update_temp_prefix);
    if (!temp)
        return common::fail_with_context(std::move(temp.error()), fmt::format("Creating temp file in {}", *parent));

    auto written = file_operation("write temp file");
    if (written) written = temp->write_all(bytes);
    if (!written) return common::fail_with_context(std::move(written.error()), fmt::format("Writing {}", target));
    auto flushed = file_operation("flush temp file");
    if (flushed) flushed = temp->flush_to_disk();
    if (!flushed) return common::fail(std::move(flushed.error()));

    auto moved = file_operation("rename over target");
    if (moved) moved = temp->persist(target);
    if (!moved) {
        // A target that a rename cannot replace (Windows: a file in use by some readers) may still be
        // deleted; then the second rename puts the file in place.
        auto info = platform::lstat(target);
        if (info && info->type != platform::FileType::none) {
            auto removed = file_operation("remove target");
            if (removed) removed = platform::remove_file(target);
            if (!removed)
                return common::fail_with_context(
                    std::move(removed.error()),
                    fmt::format("Could not replace {} — close SORVANE / the game before updating", target));
        }
        auto again = file_operation("rename over target");
        if (again) again = temp->persist(target);
        if (!again) return common::fail(fmt::format("Replacing {}: {}", target, again.error().text()));
    }
    if (folder == FolderFlush::now)
        if (auto synced = platform::flush_folder(*parent); !synced) return common::fail(std::move(synced.error()));
    return {};
}

namespace {

bool is_update_temp_file(const platform::DirEntry& entry) {
    if (entry.type != platform::FileType::file) return false;
    for (auto prefix : {update_temp_prefix, download_temp_prefix}) {
        if (entry.name.size() != prefix.size() + 6 || !entry.name.starts_with(prefix)) continue;
        bool random = true;
        for (char c : std::string_view(entry.name).substr(prefix.size())) random = random && alnum(c);
        if (random) return true;
    }
    return false;
}

}  // namespace

bool has_update_temp_files(const std::string& folder) {
    auto entries = platform::list_folder(folder);
    if (!entries) return false;
    for (const auto& e : *entries)
        if (is_update_temp_file(e)) return true;
    return false;
}

void remove_update_temp_files(const std::string& folder) {
    auto entries = platform::list_folder(folder);
    if (!entries) return;
    for (const auto& e : *entries) {
        if (!is_update_temp_file(e)) continue;
        if (file_operation("remove temp file")) (void)platform::remove_file(platform::join(folder, e.name));
    }
}

}  // namespace updater
