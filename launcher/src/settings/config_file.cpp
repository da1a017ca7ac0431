#include "settings/config_file.hpp"

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "common/text.hpp"
#include "platform/atomic_write.hpp"
#include "platform/console.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "settings/option_table.hpp"

namespace settings {

using common::Result;

namespace {

constexpr std::string_view runtime_exe_name = "sorvane.exe";
constexpr std::string_view game_marker_name = "game_scarlett_master.exe";

constexpr std::string_view workers_moved_line =
    "launcher: subrender workers moved from an inherited explicit count to Auto: more than 5 workers turn the "
    "game's async compute off (1 + 2n > 12 context slots); Auto still runs 8 when async_compute_enabled is off "
    "in settings.ini\n";

// clang-format off
constexpr std::array<std::string_view, 14> color_tokens = {
    "bg", "bg-elevated", "surface", "surface-hover", "border", "border-strong", "fg",
    "fg-muted", "fg-subtle", "accent", "accent-fg", "ok", "warn", "danger",
};
// clang-format on
constexpr std::array<std::string_view, 6> theme_presets = {"zinc", "ember", "paper", "chalk", "sunset", "obsidian"};
constexpr std::array<std::string_view, 7> dlss_int8_modes = {
    "off", "m-int8", "m-perf", "l-int8", "l-perf", "auto-precision", "auto-performance",
};

// 2^44 - 1 MB and 2^34 - 1 GB: the largest counts whose size in bytes fits 64 bits.
constexpr std::uint64_t max_budget_mb = (std::uint64_t{1} << 44) - 1;
constexpr std::uint64_t max_cache_gb = (std::uint64_t{1} << 34) - 1;

template <std::size_t N>
bool one_of(std::string_view value, const std::array<std::string_view, N>& allowed) {
    for (auto a : allowed) {
        if (a == value) return true;
    }
    return false;
}

// The variables that seed the paths of a first-start configuration.
constexpr std::array<const char*, 5> seed_variables = {"KELN_GAME_DIR", "KELN_MNK_BINDINGS", "KELN_DATA_DIR",
                                                       "KELN_CACHE_DIR", "KELN_SHADER_REPLACE"};

// A seeding value; an empty one, or one that is not valid UTF-8 (no path the configuration can hold), is
// taken as absent.
std::optional<std::string> env_value(const char* name) {
    auto value = platform::get_env(name);
    if (!value || value->empty() || !common::is_valid_utf8(*value)) return std::nullopt;
    return value;
}

bool is_supported_resolution(std::string_view value) {
    if (value == "default") return true;
    const OptionSpec* row = find_option("resolution");
    if (!row) return false;
    for (const auto& choice : row->choices) {
        if (choice.name == value) return true;
    }
    return false;
}

bool is_supported_dlss_preset(std::string_view value) {
    if (value == "default") return true;
    if (value.size() != 1) return false;
    char c = value[0];
    return (c >= 'A' && c <= 'E') || (c >= 'J' && c <= 'M');
}

bool is_hex_color(std::string_view value) {
    if (value.size() != 7 || value[0] != '#') return false;
    for (char c : value.substr(1)) {
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

bool budget_ok(const std::optional<std::uint64_t>& value) { return !value || (*value >= 1 && *value <= max_budget_mb); }

}  // namespace

bool migrate_launch_options(LaunchOptions& launch) {
    bool changed = false;
    std::uint8_t workers = launch.subrender_workers;
    if (workers != 0) {
        std::uint8_t clamped = workers < 5 ? 5 : workers > 8 ? 8 : workers;
        if (clamped != workers) {
            launch.subrender_workers = clamped;
            changed = true;
        }
    }
    if (!launch.workers_reviewed) {
        launch.workers_reviewed = true;
        changed = true;
        if (launch.subrender_workers > 5 && launch.async_compute) {
            launch.subrender_workers = 0;
            // A failed write of this note is of no consequence.
            (void)platform::write_stderr(workers_moved_line);
        }
    }
    if (launch.rt != "hardware") {
        launch.rt = "hardware";
        changed = true;
    }
    return changed;
}

std::string config_file_path(const std::string& data_dir) { return platform::join(data_dir, config_file_name); }

LauncherFolders current_launcher_folders() {
    LauncherFolders folders;
    if (auto cwd = platform::current_dir()) folders.working = *cwd;
    if (auto exe = platform::current_exe()) {
        folders.exe = platform::parent(*exe);
        if (folders.exe) folders.exe_parent = platform::parent(*folders.exe);
    }
    return folders;
}

Result<Config> load_config(const std::string& data_dir) { return load_config(data_dir, current_launcher_folders()); }

Result<Config> load_config(const std::string& data_dir, const LauncherFolders& folders) {
    std::string path = config_file_path(data_dir);
    auto bytes = platform::read_file(path);
    if (!bytes) {
        if (bytes.error().is_not_found()) return default_config(data_dir, folders);
        return common::fail_with_context(std::move(bytes.error()), fmt::format("Opening {}", path));
    }
    auto config = parse_config_text(*bytes);
    if (!config) {
        return common::fail_with_context(std::move(config.error()), fmt::format("Reading {}", path));
    }
    bool changed = migrate_runtime_exe_path(config->paths, folders.exe);
    changed = migrate_launch_options(config->launch) || changed;
    if (changed) {
        // The migrated configuration is used even when it cannot be saved (or does not validate).
        (void)write_config(*config, data_dir);
    }
    return config;
}

Result<> write_config(const Config& config, const std::string& data_dir) {
    if (auto valid = validate_config(config); !valid) return valid;
    auto text = write_config_indented(config);
    if (!text) return std::unexpected(text.error());
    *text += '\n';
    return platform::write_atomic(config_file_path(data_dir), *text);
}

std::vector<std::string> ignored_seed_variables() {
    std::vector<std::string> ignored;
    for (const char* name : seed_variables)
        if (auto value = platform::get_env(name); value && !common::is_valid_utf8(*value)) ignored.emplace_back(name);
    return ignored;
}

Config default_config(const std::string& data_dir) { return default_config(data_dir, current_launcher_folders()); }

Config default_config(const std::string& data_dir, const LauncherFolders& folders) {
    Config config;
    Paths& p = config.paths;

    if (auto dir = env_value("KELN_GAME_DIR")) {
        p.game_dir = *dir;
    } else {
        for (const auto* folder : {&folders.working, &folders.exe, &folders.exe_parent}) {
            if (*folder && !(*folder)->empty() && platform::is_file(platform::join(**folder, game_marker_name))) {
                p.game_dir = **folder;
                break;
            }
        }
    }

    const std::array<std::optional<std::string>, 3> bases = {
        folders.exe, folders.working, p.game_dir.empty() ? std::nullopt : std::optional<std::string>(p.game_dir)};
    p.keln_exe = find_runtime_exe(bases).value_or("");

    if (auto bindings = env_value("KELN_MNK_BINDINGS")) {
        p.bindings = *bindings;
    } else if (std::string candidate = platform::join(p.game_dir, "bindings.ini");
               !p.game_dir.empty() && platform::is_absolute(candidate) && platform::is_file(candidate)) {
        p.bindings = candidate;
    }

    if (auto data = env_value("KELN_DATA_DIR")) {
        p.data_dir = *data;
    } else if (std::string candidate = platform::join(p.game_dir, "data");
               !p.game_dir.empty() && platform::is_absolute(candidate) && platform::is_folder(candidate)) {
        p.data_dir = candidate;
    } else {
        p.data_dir = platform::join(data_dir, "data");
    }

    if (auto cache = env_value("KELN_CACHE_DIR")) {
        p.cache_dir = *cache;
    } else {
        p.cache_dir = platform::join(data_dir, "cache");
    }

    if (auto replace = env_value("KELN_SHADER_REPLACE")) p.shader_replace = *replace;

    config.launch = default_launch_options();
    config.theme = Theme{};
    return config;
}

Result<> validate_config(const Config& config) {
    const LaunchOptions& o = config.launch;
    if (o.console != "series-x" && o.console != "series-s") return common::fail("Choose a console");
    if (!is_supported_resolution(o.resolution)) return common::fail("Choose a supported resolution");
    if (!is_supported_dlss_preset(o.dlss_preset)) return common::fail("Choose a supported DLSS preset");
    if (!one_of(o.dlss_int8, dlss_int8_modes)) return common::fail("Choose a supported DLSS INT8 mode");
    if (o.rt != "hardware" && o.rt != "off") return common::fail("Choose a ray tracing mode");
    if (o.mip_bias && !std::isfinite(*o.mip_bias)) return common::fail("Mip bias must be a finite number");
    if (o.texture_policy && *o.texture_policy != "vram" && *o.texture_policy != "full") {
        return common::fail("Choose a supported texture policy");
    }
    if (o.rain_barriers && *o.rain_barriers != "off") return common::fail("Choose a supported rain barrier mode");
    std::uint8_t w = o.subrender_workers;
    if (w != 0 && (w < 5 || w > 8)) return common::fail("Choose Auto or 5 to 8 subrender workers");
    // clang-format off
    const std::pair<const std::optional<std::uint64_t>*, const char*> budgets[] = {
        {&o.stream_budget, "Stream budget"}, {&o.card_budget, "Card budget"}, {&o.kept_mips_mb, "Kept mips budget"},
    };
    // clang-format on
    for (const auto& [value, label] : budgets) {
        if (!budget_ok(*value)) return common::fail(fmt::format("{} must be a positive number of MB", label));
    }
    if (o.dstorage_cache_gb && *o.dstorage_cache_gb > max_cache_gb) {
        return common::fail("DirectStorage cache cap is too large");
    }
    if (!one_of(config.theme.preset, theme_presets)) return common::fail("Unknown theme");
    for (const auto& [key, value] : config.theme.colors) {
        if (!one_of(key, color_tokens) || !is_hex_color(value)) {
            return common::fail(fmt::format("Invalid theme color {}", key));
        }
    }
    return {};
}

bool migrate_runtime_exe_path(Paths& paths, const std::optional<std::string>& folder) {
    const std::string& exe = paths.keln_exe;
    std::string name = platform::file_name(exe);
    if (common::iequals_ascii(name, "dravik.exe") || common::iequals_ascii(name, "keln.exe")) {
        if (auto holder = platform::parent(exe)) {
            std::string current = platform::join(*holder, runtime_exe_name);
            if (platform::is_file(current)) {
                paths.keln_exe = current;
                return true;
            }
        }
    }
    if (!exe.empty() && platform::is_file(exe)) return false;
    if (folder && !folder->empty()) {
        std::string candidate = platform::join(*folder, runtime_exe_name);
        if (platform::is_file(candidate)) {
            paths.keln_exe = candidate;
            return true;
        }
    }
    return false;
}

std::optional<std::string> find_runtime_exe(std::span<const std::optional<std::string>> bases) {
    static constexpr std::array<std::string_view, 3> names = {"sorvane.exe", "dravik.exe", "keln.exe"};
    for (const auto& base : bases) {
        if (!base || base->empty()) continue;
        for (auto name : names) {
            for (std::string path : {platform::join(*base, name), platform::join(*base, "bin", name)}) {
                if (platform::is_file(path)) return path;
            }
        }
    }
    return std::nullopt;
}

}  // namespace settings
