#pragma once
// The launcher configuration: paths, typed launch options and the theme, with their JSON form.
// Reading fills absent keys with the record defaults and ignores other keys; it never checks a value
// against its allowed set (that is validate_config in config_file.hpp).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/json.hpp"

namespace settings {

// Operating-system paths exactly as given; "" means not set. JSON keys in comments.
struct Paths {
    std::string game_dir;        // gameDir
    std::string keln_exe;        // kelnExe
    std::string data_dir;        // dataDir
    std::string cache_dir;       // cacheDir
    std::string bindings;        // bindings
    std::string shader_replace;  // shaderReplace

    bool operator==(const Paths&) const = default;
};

// The 29 launch options in their JSON order; defaults are those of default_launch_options().
struct LaunchOptions {
    std::string console = "series-s";                 // console
    std::string resolution = "default";               // resolution
    bool skip_intro = true;                           // skipIntro
    std::optional<std::uint64_t> stream_budget;       // streamBudget, MB
    std::optional<std::uint64_t> card_budget;         // cardBudget, MB
    std::optional<std::uint64_t> kept_mips_mb;        // keptMipsMb, MB
    std::optional<std::string> texture_policy;        // texturePolicy
    bool quad_prewarm = false;                        // quadPrewarm
    std::optional<std::string> rain_barriers;         // rainBarriers
    std::string dlss_preset = "default";              // dlssPreset
    std::string dlss_int8 = "off";                    // dlssInt8
    std::string rt = "hardware";                      // rt
    std::optional<float> mip_bias;                    // mipBias
    std::uint8_t subrender_workers = 0;               // subrenderWorkers, 0 = Auto
    bool workers_reviewed = true;                     // workersReviewed (false when absent from input)
    bool lazy_pipelines = false;                      // lazyPipelines
    bool perf_overlay = false;                        // perfOverlay
    bool ultrawide = false;                           // ultrawide
    bool allow_tearing = true;                        // allowTearing
    bool vsync = false;                               // vsync
    bool async_compute = true;                        // asyncCompute
    bool weather_fix = false;                         // weatherFix
    bool ds_triggers = true;                          // dsTriggers
    std::string ds_trigger_strength = "strong";       // dsTriggerStrength
    std::string ds_lightbar = "dynamic";              // dsLightbar
    bool ds_haptics = true;                           // dsHaptics
    std::optional<std::uint64_t> dstorage_cache_gb;   // dstorageCacheGb, GB
    bool use_mfg_unlocker = true;                     // useMfgUnlocker
    std::string mfg_unlocker;                         // mfgUnlocker, a path; "" = the packaged one

    // NaN mip biases compare unequal, as floats do.
    bool operator==(const LaunchOptions&) const = default;
};

struct Theme {
    std::string preset = "sunset";                 // preset
    std::map<std::string, std::string> colors;     // colors: colour token -> "#rrggbb", sorted by key

    bool operator==(const Theme&) const = default;
};

struct Config {
    Paths paths;
    LaunchOptions launch;
    Theme theme;

    bool operator==(const Config&) const = default;
};

// Every launch option at its default (workersReviewed true).
LaunchOptions default_launch_options();

// ---- Reading -------------------------------------------------------------------------------------------

// From a parsed tree (text or value); the messages are those of common/json.hpp.
common::Result<Config> read_config(const common::json::Node& node);
// From the bytes of a launcher-config.json: duplicates refused, positions in every message.
common::Result<Config> parse_config_text(std::string_view text);
// From a JSON value. (A command's argument `config` is read from its tree by `read_config`, so that a key
// given twice is refused there as in the file.)
common::Result<Config> config_from_value(const common::json::Value& value);

// ---- Writing -------------------------------------------------------------------------------------------
// Keys in their table order, colours sorted, unset optionals and an infinite or NaN mipBias as null.
// Fails only with "path contains invalid UTF-8 characters" for a path that is not valid UTF-8.

common::Result<common::json::Value> config_to_value(const Config& config);
common::Result<common::json::Value> launch_options_to_value(const LaunchOptions& launch);
// No whitespace at all.
common::Result<std::string> write_config_compact(const Config& config);
common::Result<std::string> write_launch_options_compact(const LaunchOptions& launch);
// Two-space indented, no final line feed.
common::Result<std::string> write_config_indented(const Config& config);

}  // namespace settings
