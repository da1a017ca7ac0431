#include "settings/config.hpp"

#include <cmath>

#include "common/text.hpp"

namespace settings {

namespace json = common::json;
using common::Result;

namespace {

constexpr std::string_view invalid_path_text = "path contains invalid UTF-8 characters";

Result<Paths> read_paths(const json::Node& node) {
    Paths p;
    json::RecordReader r(node, "struct Paths");
    r.path("gameDir", p.game_dir)
        .path("kelnExe", p.keln_exe)
        .path("dataDir", p.data_dir)
        .path("cacheDir", p.cache_dir)
        .path("bindings", p.bindings)
        .path("shaderReplace", p.shader_replace);
    if (auto done = r.finish(); !done) return std::unexpected(done.error());
    return p;
}

Result<LaunchOptions> read_launch_options(const json::Node& node) {
    LaunchOptions o = default_launch_options();
    json::RecordReader r(node, "struct LaunchOptions");
    r.field("console", o.console)
        .field("resolution", o.resolution)
        .field("skipIntro", o.skip_intro)
        .field("streamBudget", o.stream_budget)
        .field("cardBudget", o.card_budget)
        .field("keptMipsMb", o.kept_mips_mb)
        .field("texturePolicy", o.texture_policy)
        .field("quadPrewarm", o.quad_prewarm)
        .field("rainBarriers", o.rain_barriers)
        .field("dlssPreset", o.dlss_preset)
        .field("dlssInt8", o.dlss_int8)
        .field("rt", o.rt)
        .field("mipBias", o.mip_bias)
        .field("subrenderWorkers", o.subrender_workers)
        .field("workersReviewed", o.workers_reviewed)
        .field("lazyPipelines", o.lazy_pipelines)
        .field("perfOverlay", o.perf_overlay)
        .field("ultrawide", o.ultrawide)
        .field("allowTearing", o.allow_tearing)
        .field("vsync", o.vsync)
        .field("asyncCompute", o.async_compute)
        .field("weatherFix", o.weather_fix)
        .field("dsTriggers", o.ds_triggers)
        .field("dsTriggerStrength", o.ds_trigger_strength)
        .field("dsLightbar", o.ds_lightbar)
        .field("dsHaptics", o.ds_haptics)
        .field("dstorageCacheGb", o.dstorage_cache_gb)
        .field("useMfgUnlocker", o.use_mfg_unlocker)
        .path("mfgUnlocker", o.mfg_unlocker);
    if (auto done = r.finish(); !done) return std::unexpected(done.error());
    // A launch record written before the review existed is marked for it.
    if (!r.seen("workersReviewed")) o.workers_reviewed = false;
    return o;
}

Result<Theme> read_theme(const json::Node& node) {
    Theme t;
    json::RecordReader r(node, "struct Theme");
    r.field("preset", t.preset).field("colors", t.colors);
    if (auto done = r.finish(); !done) return std::unexpected(done.error());
    return t;
}

Result<json::Value> path_value(const std::string& path) {
    if (!common::is_valid_utf8(path)) return common::fail(std::string(invalid_path_text));
    return json::Value(path);
}

template <class T>
json::Value optional_value(const std::optional<T>& value) {
    return value ? json::Value(*value) : json::Value(nullptr);
}

}  // namespace

LaunchOptions default_launch_options() { return LaunchOptions{}; }

Result<Config> read_config(const json::Node& node) {
    Config c;
    json::RecordReader r(node, "struct Config");
    r.field("paths", c.paths, read_paths)
        .field("launch", c.launch, read_launch_options)
        .field("theme", c.theme, read_theme);
    if (auto done = r.finish(); !done) return std::unexpected(done.error());
    return c;
}

Result<Config> parse_config_text(std::string_view text) {
    auto tree = json::parse_tree(text);
    if (!tree) return std::unexpected(tree.error());
    return read_config(*tree);
}

Result<Config> config_from_value(const json::Value& value) { return read_config(json::tree_from_value(value)); }

Result<json::Value> launch_options_to_value(const LaunchOptions& o) {
    auto unlocker = path_value(o.mfg_unlocker);
    if (!unlocker) return std::unexpected(unlocker.error());
    json::Value v = json::Value::object();
    v["console"] = o.console;
    v["resolution"] = o.resolution;
    v["skipIntro"] = o.skip_intro;
    v["streamBudget"] = optional_value(o.stream_budget);
    v["cardBudget"] = optional_value(o.card_budget);
    v["keptMipsMb"] = optional_value(o.kept_mips_mb);
    v["texturePolicy"] = optional_value(o.texture_policy);
    v["quadPrewarm"] = o.quad_prewarm;
    v["rainBarriers"] = optional_value(o.rain_barriers);
    v["dlssPreset"] = o.dlss_preset;
    v["dlssInt8"] = o.dlss_int8;
    v["rt"] = o.rt;
    v["mipBias"] = o.mip_bias && std::isfinite(*o.mip_bias) ? json::float_value(*o.mip_bias) : json::Value(nullptr);
    v["subrenderWorkers"] = o.subrender_workers;
    v["workersReviewed"] = o.workers_reviewed;
    v["lazyPipelines"] = o.lazy_pipelines;
    v["perfOverlay"] = o.perf_overlay;
    v["ultrawide"] = o.ultrawide;
    v["allowTearing"] = o.allow_tearing;
    v["vsync"] = o.vsync;
    v["asyncCompute"] = o.async_compute;
    v["weatherFix"] = o.weather_fix;
    v["dsTriggers"] = o.ds_triggers;
    v["dsTriggerStrength"] = o.ds_trigger_strength;
    v["dsLightbar"] = o.ds_lightbar;
    v["dsHaptics"] = o.ds_haptics;
    v["dstorageCacheGb"] = optional_value(o.dstorage_cache_gb);
    v["useMfgUnlocker"] = o.use_mfg_unlocker;
    v["mfgUnlocker"] = std::move(*unlocker);
    return v;
}

Result<json::Value> config_to_value(const Config& c) {
    json::Value paths = json::Value::object();
    // clang-format off
    const std::pair<const char*, const std::string*> path_fields[] = {
        {"gameDir", &c.paths.game_dir},   {"kelnExe", &c.paths.keln_exe},   {"dataDir", &c.paths.data_dir},
        {"cacheDir", &c.paths.cache_dir}, {"bindings", &c.paths.bindings}, {"shaderReplace", &c.paths.shader_replace},
    };
    // clang-format on
    for (const auto& [key, path] : path_fields) {
        auto value = path_value(*path);
        if (!value) return std::unexpected(value.error());
        paths[key] = std::move(*value);
    }
    auto launch = launch_options_to_value(c.launch);
    if (!launch) return std::unexpected(launch.error());
    json::Value colors = json::Value::object();
    for (const auto& [key, color] : c.theme.colors) colors[key] = color;  // std::map: ascending byte order
    json::Value theme = json::Value::object();
    theme["preset"] = c.theme.preset;
    theme["colors"] = std::move(colors);

    json::Value v = json::Value::object();
    v["paths"] = std::move(paths);
    v["launch"] = std::move(*launch);
    v["theme"] = std::move(theme);
    return v;
}

Result<std::string> write_config_compact(const Config& config) {
    auto value = config_to_value(config);
    if (!value) return std::unexpected(value.error());
    return json::write_compact(*value);
}

Result<std::string> write_launch_options_compact(const LaunchOptions& launch) {
    auto value = launch_options_to_value(launch);
    if (!value) return std::unexpected(value.error());
    return json::write_compact(*value);
}

Result<std::string> write_config_indented(const Config& config) {
    auto value = config_to_value(config);
    if (!value) return std::unexpected(value.error());
    return json::write_indented(*value);
}

}  // namespace settings
