#pragma once
// The compiled-in table of the options that live in the game's settings.ini: the game's own fields
// (kind 0) and the runtime's options (kinds 1 to 22). The row order matters: it is the order of the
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

// Kinds with a meaning of their own; every other runtime kind only selects the default detail text.
inline constexpr std::uint8_t kind_game_field = 0;
inline constexpr std::uint8_t kind_frame_warp = 3;   // hidden everywhere
inline constexpr std::uint8_t kind_resolution = 16;  // a launch option, never in settings.ini

struct OptionSpec {
    std::string_view key;          // unique, compared exactly
    std::string_view label;        // short name shown to the player
    std::string_view description;  // help text for the player
    std::span<const OptionChoice> choices;  // never empty, in display order
    std::uint8_t kind = 0;
    // Kind 15: which picture effect (0 depth of field .. 4 heat haze); kind 0: the game field's value
    // type (0 on/off, 1 whole numbers, 3 fractional numbers); 0 elsewhere.
    std::uint8_t sub = 0;
    // Positions in the game's own settings record: only the resolution row's width and height are
    // recorded; the launcher reads none of them.
    std::uint64_t record_offset = 0;
    std::uint64_t record_offset2 = 0;
    std::string_view env;          // the runtime's environment variable, "" when the option has none
    bool advanced = false;         // shown under the advanced options; added to [untested] instead of [picture]
    std::uint8_t apply_class = 0;  // 0, 1 or 2
    std::string_view apply_reason; // why a class-2 option only takes effect at start; "" otherwise
};

// All 115 rows in table order.
std::span<const OptionSpec> option_table();

// The row with exactly this key (case and blanks matter), or nullptr.
const OptionSpec* find_option(std::string_view key);

// What an option of this kind does when left at "default"; nullopt for kinds 0 and 16 (and 3, never sent).
std::optional<std::string_view> default_detail(std::uint8_t kind);

// The definitions the page receives: every row but frame_warp, in table order, each an object
// {key, label, description, choices (names), defaultDetail (string or null), advanced, launchOnly}.
common::json::Value list_option_definitions();

}  // namespace settings
