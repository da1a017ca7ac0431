#pragma once
// The compiled-in table of the options that live in the game's settings.ini: the game's own fields
// and the runtime's options. The row order matters: it is the order of the
// definitions sent to the page and of the lines that settings.ini editing adds.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "common/json.hpp"

namespace settings {

// A value an option may take: the name written to settings.ini and the number it stands for
// (used to recognise numeric spellings in the file).
struct OptionChoice {
    std::string_view name;
    double value = 0;
};

// What a row is: a field of the game's own settings, or the runtime option it configures. The numbers are
// the kind bytes of the table. Only three have a meaning of their own to the launcher: `frame_warp` is hidden
// everywhere, `resolution` is a launch option (never in settings.ini), and the kind picks the row's default
// detail text.
enum class OptionKind : std::uint8_t {
    game_field = 0,
    upscaler_mode = 1,
    reflex = 2,
    frame_warp = 3,
    upscaler = 4,
    upscaler_sharpening = 5,
    upscaler_sharpener = 6,
    ray_reconstruction = 7,
    neural_rendering = 8,
    neural_rendering_scale = 9,
    frame_generation = 10,
    frame_generator = 11,
    texture_detail = 12,
    first_person = 13,
    first_person_fov = 14,
    picture_effect = 15,
    resolution = 16,
    display_mode = 17,
    hdr = 18,
    draw_scale = 19,
    crowd_density = 20,
    traffic_density = 21,
    panel_scale = 22,
};

// The variant byte of a picture-effect row: which effect it is.
enum class PictureEffect : std::uint8_t {
    depth_of_field = 0,
    vignette = 1,
    aim_vignette = 2,
    dark_edges = 3,
    heat_haze = 4,
};

// The variant byte of a game field: the type of the field's value (the game's code 2 is used by no row).
enum class GameValueType : std::uint8_t {
    on_off_value = 0,
    whole_value = 1,
    fractional_value = 3,
};

// When a change reaches the running title, as the runtime classes it (the launcher passes it on unread):
// 0 and 1 are the runtime's own distinction; `at_start` rows take effect only at the next start and carry
// the reason in `apply_reason`.
enum class ApplyClass : std::uint8_t {
    immediate = 0,
    deferred = 1,
    at_start = 2,
};

struct OptionSpec {
    std::string_view key;          // unique, compared exactly
    std::string_view label;        // short name shown to the player
    std::string_view description;  // help text for the player
    std::span<const OptionChoice> choices;  // never empty, in display order
    OptionKind kind = OptionKind::game_field;
    // The variant byte: a `PictureEffect` for a picture effect, a `GameValueType` for a game field, 0 elsewhere.
    std::uint8_t sub = 0;
    // Positions in the game's own settings record: only the resolution row's width and height are
    // recorded; the launcher reads none of them.
    std::uint64_t record_offset = 0;
    std::uint64_t record_offset2 = 0;
    std::string_view env;          // the runtime's environment variable, "" when the option has none
    bool advanced = false;         // shown under the advanced options; added to [untested] instead of [picture]
    ApplyClass apply_class = ApplyClass::immediate;
    std::string_view apply_reason; // why an at-start option only takes effect at start; "" otherwise
};

// All 115 rows in table order.
std::span<const OptionSpec> option_table();

// The row with exactly this key (case and blanks matter), or nullptr.
const OptionSpec* find_option(std::string_view key);

// What an option of this kind does when left at "default"; nullopt for game fields and the resolution
// (and frame warp, never sent).
std::optional<std::string_view> default_detail(OptionKind kind);

// The definitions the page receives: every row but frame_warp, in table order, each an object
// {key, label, description, choices (names), defaultDetail (string or null), advanced, launchOnly}.
common::json::Value list_option_definitions();

}  // namespace settings
