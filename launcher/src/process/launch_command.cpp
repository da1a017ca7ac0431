#include "process/launch_command.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "bindings/bindings.hpp"
#include "bindings/bindings_file.hpp"
#include "common/text.hpp"
#include "platform/atomic_write.hpp"
#include "platform/console.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "settings/option_table.hpp"
#include "settings/path_checks.hpp"
#include "settings/settings_file.hpp"

// The shader folder of a development checkout, fixed by the build.
#ifndef SORVANE_BUILD_TREE_SHADERS
#define SORVANE_BUILD_TREE_SHADERS ""
#endif

namespace process {

namespace {

using common::Result;

constexpr std::string_view game_exe = "game_scarlett_master.exe";

// The default overlay palette of the preset "sunset", sent under the name "ember".
// clang-format off
constexpr std::pair<std::string_view, std::string_view> sunset_palette[] = {
    {"bg", "#07142b"},      {"bg-elevated", "#0b1d3d"},   {"surface", "#112954"}, {"surface-hover", "#17376e"},
    {"border", "#1e3e78"},  {"border-strong", "#3968b8"}, {"fg", "#f3f7ff"},      {"fg-muted", "#a9c2e8"},
    {"fg-subtle", "#6d8cc0"}, {"accent", "#ff74be"},      {"accent-fg", "#07142b"}, {"ok", "#5eead4"},
    {"warn", "#fbbf24"},    {"danger", "#fb7185"},
};
// clang-format on

std::string on_off(bool on) { return on ? "1" : "0"; }

// A NUL would cut the value short, or start another variable, once it reaches the system.
Result<> refuse_nul_characters(const LaunchCommand& command) {
    for (const auto& arg : command.args)
        if (arg.find('\0') != std::string::npos)
            return common::fail(
                fmt::format("The argument {} for sorvane.exe contains a NUL character", common::printable(arg)));
    for (const auto& [name, value] : command.env)
        if (value.find('\0') != std::string::npos)
            return common::fail(fmt::format("The value of {} for sorvane.exe contains a NUL character", name));
    return {};
}

Result<> require_path(std::string_view key, const std::string& path) { return settings::check_path_field(key, path); }

Result<std::string> shader_replace_folder(const settings::Paths& paths, const std::string& runtime_folder,
                                          const LaunchContext& context) {
    if (!paths.shader_replace.empty()) {
        if (platform::is_folder(paths.shader_replace)) return paths.shader_replace;
        return common::fail(fmt::format(
            "The configured shader-replace folder does not exist: {}. Extract the full sorvane-win64.zip archive or "
            "fix Shader Replacements in Settings -> Advanced.",
            paths.shader_replace));
    }
    std::string beside = platform::join(runtime_folder, "shader-replace");
    if (platform::is_folder(beside)) return beside;
    if (!context.build_tree_shaders.empty() && platform::is_folder(context.build_tree_shaders))
        return context.build_tree_shaders;
    return common::fail(fmt::format(
        "Missing 'shader-replace' folder next to sorvane.exe ({}). Extract the full sorvane-win64.zip archive "
        "(including the shader-replace folder) into one folder, not just the .exe files.",
        beside));
}

// The file, written with the default bindings first when it does not exist; none when that write fails.
std::optional<std::string> bindings_file_or_defaults(const std::string& path) {
    if (platform::is_file(path)) return path;
    if (bindings::write_bindings_file(path, bindings::default_bindings())) return path;
    return std::nullopt;
}

std::optional<std::string> bindings_for_run(const settings::Paths& paths) {
    if (!paths.bindings.empty()) return paths.bindings;
    if (auto in_game = bindings_file_or_defaults(platform::join(paths.game_dir, "bindings.ini"))) return in_game;
    return bindings_file_or_defaults(platform::join(paths.data_dir, "bindings.ini"));
}

// Frame generation: XeSS at 2x to 4x, else the MFG-Unlocker when it applies.
Result<> set_frame_generation(LaunchCommand& command, const settings::Config& config, const std::string& runtime_folder,
                              bool streamline_found, const LaunchContext& context) {
    auto values = settings::load_settings_ini(config.paths.data_dir);
    settings::SettingsValues settings = values ? *values : settings::SettingsValues{};
    auto value_of = [&](const std::string& key) {
        auto it = settings.find(key);
        return it == settings.end() ? std::string() : it->second;
    };
    std::string generation = value_of("frame_generation");
    if (value_of("frame_generator") == "xess" && (generation == "2x" || generation == "3x" || generation == "4x")) {
        command.set_env("KELN_XESS_FG", generation.substr(0, 1));
        return {};
    }
    auto dll = find_mfg_unlocker(runtime_folder, config.paths.game_dir, config.launch, streamline_found);
    if (!dll) return std::unexpected(std::move(dll.error()));
    if (!*dll) return {};
    command.set_env("KELN_MFG_UNLOCKER", **dll);

    std::string ini = platform::join(runtime_folder, "RTX40MFG-UI.ini");
    auto text = platform::read_file(ini);
    std::string current = text && common::is_valid_utf8(*text) ? *text : std::string();
    if (auto marked = mark_first_launch_menu_shown(current)) {
        if (auto written = platform::write_atomic(ini, *marked); !written && context.note)
            context.note(fmt::format("could not write {}: {}", ini, written.error().text()));
    }
    return {};
}

void set_launch_options(LaunchCommand& command, const settings::LaunchOptions& o, const std::string& runtime_folder,
                        const std::string& game_dir, const LaunchContext& context) {
    const auto* resolution = settings::find_option("resolution");
    if (resolution && !resolution->env.empty() && o.resolution != "default")
        command.set_env(resolution->env, o.resolution);
    if (o.dlss_preset != "default") command.set_env("KELN_DLSS_PRESET", o.dlss_preset);
    if (o.dlss_int8 != "off") {
        command.set_env("KELN_DLSS_INT8", o.dlss_int8);
        command.set_env("KELN_DLSS_INT8_DIR",
                        find_component_dir(runtime_folder, game_dir, "dlss-int8", "dlssg_sm86.dll")
                            .value_or(platform::join(runtime_folder, "dlss-int8")));
    }
    command.set_env("KELN_RT", "hardware");
    command.set_env("KELN_SUBRENDER_WORKERS",
                    o.subrender_workers == 0 ? std::string("auto") : std::to_string(o.subrender_workers));
    command.set_env("KELN_LAZY_PIPELINES", on_off(o.lazy_pipelines));
    command.set_env("KELN_PERF_OVERLAY", on_off(o.perf_overlay));
    command.set_env("KELN_ULTRAWIDE", on_off(o.ultrawide));
    if (!o.allow_tearing) command.set_env("KELN_NO_TEARING", "1");
    if (o.vsync) command.set_env("KELN_VSYNC", "1");
    if (!o.async_compute) {
        command.set_env("KELN_ASYNC_COMPUTE", "0");
    } else if (o.subrender_workers > 5 && context.note) {
        context.note(fmt::format(
            "launcher: {} subrender workers turn the game's async compute OFF (1 + {}x2 > 12 context slots) unless "
            "async_compute_enabled is already off in settings.ini; choose Auto or 5 to keep it",
            o.subrender_workers, o.subrender_workers));
    }
    if (o.weather_fix) command.set_env("KELN_WEATHER_FIX", "1");
    if (!o.ds_triggers) command.set_env("KELN_DS_TRIGGERS", "0");
    if (!o.ds_haptics) command.set_env("KELN_DS_HAPTICS", "0");
    const auto& strength = o.ds_trigger_strength;
    if (strength == "off" || strength == "weak" || strength == "medium" || strength == "strong")
        command.set_env("KELN_DS_TRIGGER_STRENGTH", strength);
    if (!o.ds_lightbar.empty() && o.ds_lightbar != "dynamic") command.set_env("KELN_DS_LIGHTBAR", o.ds_lightbar);
    if (o.mip_bias) command.set_env("KELN_MIP_BIAS", float_env_text(*o.mip_bias));
    if (o.kept_mips_mb) command.set_env("KELN_KEPT_MIPS_MB", std::to_string(*o.kept_mips_mb));
    if (o.texture_policy) command.set_env("KELN_TEXTURE_POLICY", *o.texture_policy);
    if (o.quad_prewarm) command.set_env("KELN_QUAD_PREWARM", "1");
    if (o.rain_barriers && *o.rain_barriers == "off") command.set_env("KELN_RAIN_BARRIERS", "off");
    if (o.dstorage_cache_gb) command.set_env("KELN_DSTORAGE_CACHE_GB", std::to_string(*o.dstorage_cache_gb));
}

std::vector<std::string> play_arguments(const settings::Config& config) {
    const auto& o = config.launch;
    std::vector<std::string> args = {"run", platform::join(config.paths.game_dir, game_exe), "--execute", "--console",
                                     o.console};
    if (o.stream_budget) {
        args.push_back("--stream-budget");
        args.push_back(std::to_string(*o.stream_budget));
    }
    if (o.card_budget) {
        args.push_back("--card-budget");
        args.push_back(std::to_string(*o.card_budget));
    }
    args.push_back("--");
    if (o.skip_intro) args.push_back("-skipToIIS");
    return args;
}

}  // namespace

void LaunchCommand::set_env(std::string_view name, std::string value) {
    for (auto& [n, v] : env) {
        if (common::iequals_ascii(n, name)) {
            n = std::string(name);
            v = std::move(value);
            return;
        }
    }
    env.emplace_back(std::string(name), std::move(value));
}

const std::string* LaunchCommand::env_value(std::string_view name) const {
    for (const auto& [n, v] : env)
        if (n == name) return &v;
    return nullptr;
}

platform::ProcessStart to_process_start(const LaunchCommand& command) {
    platform::ProcessStart request;
    request.argv.reserve(command.args.size() + 1);
    request.argv.push_back(command.program);
    request.argv.insert(request.argv.end(), command.args.begin(), command.args.end());
    request.cwd = command.working_folder;
    request.env = command.env;
    request.in = platform::StreamMode::null;
    request.out = platform::StreamMode::pipe;
    request.err = platform::StreamMode::pipe;
    return request;
}

LaunchContext current_launch_context() {
    LaunchContext context;
    context.inherited = platform::list_env();
    context.build_tree_shaders = SORVANE_BUILD_TREE_SHADERS;
    context.note = [](const std::string& line) { (void)platform::write_stderr(line + "\n"); };
    return context;
}

const std::vector<std::string_view>& managed_variable_names() {
    // clang-format off
    static const std::vector<std::string_view> names = {
        "KELN_LOG",           "KELN_GAME_DIR",        "KELN_CACHE_DIR",       "KELN_SHADER_REPLACE",
        "KELN_DATA_DIR",      "KELN_DLSS_PATH",       "KELN_FSR_PATH",        "KELN_XESS_PATH",
        "KELN_STREAMLINE_DIR", "KELN_MNK_BINDINGS",   "KELN_OVERLAY_THEME",   "KELN_XESS_FG",
        "KELN_MFG_UNLOCKER",  "KELN_DLSS_PRESET",     "KELN_DLSS_INT8",       "KELN_DLSS_INT8_DIR",
        "KELN_RT",            "KELN_SUBRENDER_WORKERS", "KELN_LAZY_PIPELINES", "KELN_PERF_OVERLAY",
        "KELN_ULTRAWIDE",     "KELN_NO_TEARING",      "KELN_VSYNC",           "KELN_ASYNC_COMPUTE",
        "KELN_WEATHER_FIX",   "KELN_DS_TRIGGERS",     "KELN_DS_HAPTICS",      "KELN_DS_TRIGGER_STRENGTH",
        "KELN_DS_LIGHTBAR",   "KELN_MIP_BIAS",        "KELN_KEPT_MIPS_MB",    "KELN_TEXTURE_POLICY",
        "KELN_QUAD_PREWARM",  "KELN_RAIN_BARRIERS",   "KELN_DSTORAGE_CACHE_GB",
    };
    // clang-format on
    return names;
}

bool is_removed_variable(std::string_view name) {
    for (auto managed : managed_variable_names())
        if (common::iequals_ascii(name, managed)) return true;
    for (const auto& row : settings::option_table())
        if (!row.env.empty() && common::iequals_ascii(name, row.env)) return true;
    return false;
}

Result<LaunchCommand> build_launch_command(const settings::Config& config, const std::string& runtime_folder, Kind kind,
                                           const LaunchContext& context) {
    const auto& paths = config.paths;
    if (settings::is_launcher_exe(paths.keln_exe))
        return common::fail(
            "SORVANE Executable is set to sorvane-launcher.exe (the launcher itself). Select sorvane.exe in "
            "Settings -> Game & Paths.");

    LaunchCommand command;
    command.program = paths.keln_exe;
    command.working_folder = runtime_folder;
    for (const auto& [name, value] : context.inherited)
        if (!is_removed_variable(name)) command.env.emplace_back(name, value);
    command.set_env("KELN_LOG", "info");
    command.set_env("NO_COLOR", "1");
    if (kind == Kind::profile) return command;

    if (auto r = require_path("gameDir", paths.game_dir); !r) return std::unexpected(std::move(r.error()));
    if (auto r = require_path("cacheDir", paths.cache_dir); !r) return std::unexpected(std::move(r.error()));
    if (auto r = require_path("shaderReplace", paths.shader_replace); !r) return std::unexpected(std::move(r.error()));
    if (auto r = platform::create_folders(paths.cache_dir); !r)
        return common::fail_with_context(std::move(r.error()), "Creating the shader cache directory");
    command.set_env("KELN_GAME_DIR", paths.game_dir);
    command.set_env("KELN_CACHE_DIR", paths.cache_dir);
    auto shaders = shader_replace_folder(paths, runtime_folder, context);
    if (!shaders) return std::unexpected(std::move(shaders.error()));
    command.set_env("KELN_SHADER_REPLACE", *shaders);
    if (kind == Kind::shaders) {
        if (auto r = refuse_nul_characters(command); !r) return std::unexpected(std::move(r.error()));
        return command;
    }

    if (auto r = require_path("bindings", paths.bindings); !r) return std::unexpected(std::move(r.error()));
    auto data_dir = settings::check_data_dir(paths.data_dir);
    if (!data_dir) return std::unexpected(std::move(data_dir.error()));
    command.set_env("KELN_DATA_DIR", *data_dir);

    const auto& game = paths.game_dir;
    command.set_env("KELN_DLSS_PATH", find_component_dir(runtime_folder, game, "dlss", "nvngx_dlss.dll")
                                          .value_or(platform::join(runtime_folder, "dlss")));
    command.set_env("KELN_FSR_PATH", find_component_dir(runtime_folder, game, "fsr", "amd_fidelityfx_loader_dx12.dll")
                                         .value_or(platform::join(runtime_folder, "fsr")));
    auto xess = find_component_dir(runtime_folder, game, "xess", "libxess.dll");
    if (!xess) xess = find_component_dir(runtime_folder, game, "xess", "libxess_fg.dll");
    command.set_env("KELN_XESS_PATH", xess.value_or(platform::join(runtime_folder, "xess")));
    auto streamline = find_component_dir(runtime_folder, game, "streamline", "sl.interposer.dll");
    if (streamline) command.set_env("KELN_STREAMLINE_DIR", *streamline);

    if (auto file = bindings_for_run(paths)) command.set_env("KELN_MNK_BINDINGS", *file);
    command.set_env("KELN_OVERLAY_THEME", overlay_theme_value(config.theme));

    if (auto r = set_frame_generation(command, config, runtime_folder, streamline.has_value(), context); !r)
        return std::unexpected(std::move(r.error()));
    set_launch_options(command, config.launch, runtime_folder, game, context);
    command.args = play_arguments(config);

    if (auto r = refuse_nul_characters(command); !r) return std::unexpected(std::move(r.error()));
    return command;
}

std::optional<std::string> find_component_dir(const std::string& runtime_folder, const std::string& game_dir,
                                              std::string_view sub, std::string_view file) {
    for (auto folder : {platform::join(runtime_folder, sub), platform::join(game_dir, "bin", sub)}) {
        auto info = platform::stat(platform::join(folder, file));
        if (info && info->type == platform::FileType::file) return folder;
    }
    return std::nullopt;
}

std::string overlay_theme_value(const settings::Theme& theme) {
    std::vector<std::string> parts;
    if (theme.preset == "sunset") {
        parts.emplace_back("ember");
        for (const auto& [token, colour] : sunset_palette)
            if (!theme.colors.contains(std::string(token))) parts.push_back(fmt::format("{}={}", token, colour));
    } else {
        parts.push_back(theme.preset);
    }
    // std::map keeps its keys in ascending byte order.
    for (const auto& [token, colour] : theme.colors) parts.push_back(fmt::format("{}={}", token, colour));
    return fmt::format("{}", fmt::join(parts, ";"));
}

Result<std::optional<std::string>> find_mfg_unlocker(const std::string& runtime_folder, const std::string& game_dir,
                                                     const settings::LaunchOptions& launch, bool streamline_found) {
    if (!streamline_found || !launch.use_mfg_unlocker) return std::optional<std::string>();
    if (!launch.mfg_unlocker.empty()) {
        if (auto r = settings::check_path_field("mfgUnlocker", launch.mfg_unlocker); !r)
            return std::unexpected(std::move(r.error()));
        return std::optional<std::string>(launch.mfg_unlocker);
    }
    for (auto path : {platform::join(runtime_folder, "mfg", "MFGUnlocker.dll"),
                      platform::join(game_dir, "bin", "mfg", "MFGUnlocker.dll")}) {
        auto info = platform::stat(path);
        if (info && info->type == platform::FileType::file) return std::optional<std::string>(path);
    }
    return std::optional<std::string>();
}

std::optional<std::string> mark_first_launch_menu_shown(std::string_view text) {
    constexpr std::string_view key_line = "FirstLaunchMenuShown=1";
    std::vector<std::string> lines;
    {
        std::string_view rest = text;
        while (!rest.empty()) {
            auto lf = rest.find('\n');
            std::string_view line = rest.substr(0, lf);
            if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
            lines.emplace_back(line);
            if (lf == std::string_view::npos) break;
            rest.remove_prefix(lf + 1);
        }
    }

    std::optional<std::string> section;
    std::optional<std::size_t> insert_at;  // after the last line of an [overlay] section
    bool done = false;
    for (std::size_t i = 0; i < lines.size() && !done; ++i) {
        auto trimmed = common::trim_unicode(lines[i]);
        if (trimmed.starts_with("[")) {
            section = common::ascii_lower(trimmed);
            continue;
        }
        if (section != "[overlay]") continue;
        insert_at = i + 1;
        auto eq = trimmed.find('=');
        if (eq == std::string_view::npos) continue;
        auto key = common::trim_unicode(trimmed.substr(0, eq));
        if (!common::iequals_ascii(key, "FirstLaunchMenuShown")) continue;
        if (common::trim_unicode(trimmed.substr(eq + 1)) == "1") return std::nullopt;
        lines[i] = key_line;
        done = true;
    }

    if (!done) {
        if (insert_at) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*insert_at), std::string(key_line));
        } else {
            auto header = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                return common::iequals_ascii(common::trim_unicode(l), "[overlay]");
            });
            if (header != lines.end()) {
                lines.insert(header + 1, std::string(key_line));
            } else {
                if (!lines.empty() && !common::trim_unicode(lines.back()).empty()) lines.emplace_back();
                lines.emplace_back("[Overlay]");
                lines.emplace_back(key_line);
            }
        }
    }

    std::string out;
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

std::string float_env_text(float value) {
    char buffer[128];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

}  // namespace process
