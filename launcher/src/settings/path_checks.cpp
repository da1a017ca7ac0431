#include "settings/path_checks.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "common/text.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace settings {
namespace {

constexpr std::string_view game_exe = "game_scarlett_master.exe";
constexpr std::string_view source_tree_marker = ".keln-root";
constexpr std::string_view launcher_names[] = {"sorvane-launcher.exe", "dravik-launcher.exe", "keln-launcher.exe"};

common::Result<> complaint(std::string message) { return common::fail(std::move(message)); }

// The system would take a NUL as the end of the path, which would then name another file.
constexpr std::string_view nul_complaint = "Choose a path without a NUL character";
bool holds_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }
constexpr std::array<std::string_view, 7> path_keys = {"gameDir",  "kelnExe",     "dataDir",      "cacheDir",
                                                       "bindings", "mfgUnlocker", "shaderReplace"};

bool has_extension(const std::string& path, std::string_view wanted) {
    auto ext = platform::extension(path);
    return ext && common::iequals_ascii(*ext, wanted);
}

bool is_file_with_extension(const std::string& path, std::string_view wanted) {
    return platform::is_file(path) && has_extension(path, wanted);
}

// Calls `found` with the path and then each ancestor, nearest first, until it answers true; that level, or
// none. One copy of the path is shortened in place, so a deep path costs no more than its length in copies.
template <class Found>
std::optional<std::string> first_level(const std::string& path, Found found) {
    std::string level = path;
    while (!level.empty()) {
        if (found(level)) return level;
        auto up = platform::parent_length(level);
        if (!up || *up >= level.size()) break;
        level.resize(*up);
    }
    return std::nullopt;
}

// The path itself or its nearest ancestor whose metadata can be read.
std::optional<std::string> nearest_existing(const std::string& path) {
    return first_level(path, [](const std::string& level) { return platform::stat(level).has_value(); });
}

bool inside_source_tree(const std::string& canonical) {
    std::string marker;
    return first_level(canonical, [&](const std::string& level) {
        marker.assign(level);
        if (!marker.empty() && !platform::is_separator(marker.back())) marker += platform::separator();
        marker += source_tree_marker;
        return platform::is_file(marker);
    }).has_value();
}

// A path too long for the system: every query of it would fail, and walking up from it could not find
// what it names.
std::string too_long_complaint() {
    return fmt::format("Choose a shorter path (the system takes at most {})", platform::path_length_limit());
}

}  // namespace

common::Result<std::string> check_folder(const std::string& path) {
    if (holds_nul(path)) return common::fail(std::string(nul_complaint));
    if (!platform::path_length_fits(path)) return common::fail(too_long_complaint());
    if (!platform::is_absolute(path)) return common::fail("Choose an absolute path");
    auto nearest = nearest_existing(path);
    if (!nearest) return common::fail("This drive does not exist");
    // A device ("C:\Games\nul" on Windows, whatever the folder) is neither a file nor a folder.
    if (platform::stat(*nearest).value_or(platform::FileInfo{}).type == platform::FileType::other)
        return common::fail(fmt::format("{} is a device", *nearest));
    auto canonical = platform::canonical(*nearest);
    if (!canonical) return std::unexpected(std::move(canonical.error()));
    if (!platform::is_folder(*canonical)) return common::fail(fmt::format("{} is a file", *nearest));
    if (inside_source_tree(*canonical)) return common::fail("Choose a folder outside the KELN source tree");
    return path;
}

common::Result<std::string> check_data_dir(const std::string& folder) {
    if (auto checked = check_folder(folder); !checked) return checked;
    if (auto checked = check_folder(platform::join(folder, "7952987A")); !checked) return checked;
    return folder;
}

common::Result<> check_path_field(std::string_view key, const std::string& path) {
    if (std::ranges::find(path_keys, key) != path_keys.end()) {
        if (holds_nul(path)) return complaint(std::string(nul_complaint));
        if (!platform::path_length_fits(path)) return complaint(too_long_complaint());
    }
    if (key == "gameDir") {
        if (!platform::is_absolute(path)) return complaint("Choose an absolute path");
        if (!platform::is_file(platform::join(path, game_exe)))
            return complaint(fmt::format("Select the folder containing {}", game_exe));
        return {};
    }
    if (key == "kelnExe") {
        if (!platform::is_absolute(path)) return complaint("Choose an absolute path");
        if (!is_file_with_extension(path, "exe")) return complaint("Select the SORVANE executable (sorvane.exe)");
        if (is_launcher_exe(path))
            return complaint("That is the launcher itself (sorvane-launcher.exe). Select sorvane.exe instead.");
        return {};
    }
    if (key == "dataDir") {
        if (auto checked = check_data_dir(path); !checked) return std::unexpected(std::move(checked.error()));
        return {};
    }
    if (key == "cacheDir") {
        if (auto checked = check_folder(path); !checked) return std::unexpected(std::move(checked.error()));
        return {};
    }
    if (key == "bindings" || key == "mfgUnlocker") {
        if (path.empty()) return {};
        if (!platform::is_absolute(path)) return complaint("Choose an absolute path");
        const std::string_view ext = key == "bindings" ? "ini" : "dll";
        if (!is_file_with_extension(path, ext)) return complaint(fmt::format("Select an existing .{} file", ext));
        return {};
    }
    if (key == "shaderReplace") {
        if (path.empty()) return {};
        if (!platform::is_absolute(path)) return complaint("Choose an absolute path");
        if (!platform::is_folder(path)) return complaint("Select a shader replacement folder");
        return {};
    }
    return complaint("Unknown path field");
}

common::Result<> check_path_argument(const std::string& path, EmptyPath empty) {
    if (path.empty() && empty == EmptyPath::allowed) return {};
    if (holds_nul(path)) return complaint(std::string(nul_complaint));
    if (!platform::path_length_fits(path)) return complaint(too_long_complaint());
    if (!platform::is_absolute(path)) return complaint("Choose an absolute path");
    return {};
}

bool is_launcher_exe(const std::string& path) {
    const auto name = platform::file_name(path);
    if (common::is_valid_utf8(name)) {
        for (auto launcher : launcher_names)
            if (common::iequals_ascii(name, launcher)) return true;
    }
    auto given = platform::canonical(path);
    if (!given) return false;
    auto exe = platform::current_exe();
    if (!exe) return false;
    auto own = platform::canonical(*exe);
    return own && *own == *given;
}

std::string resolve_runtime_folder(const std::string& launcher_data_dir, const Config& config) {
    const auto& exe = config.paths.keln_exe;
    if (check_path_field("kelnExe", exe)) {
        if (auto folder = platform::parent(exe); folder && !folder->empty()) return *folder;
    }
    return launcher_data_dir;
}

}  // namespace settings
