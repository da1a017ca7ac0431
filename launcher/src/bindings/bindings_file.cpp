/*
 * Turns the text of bindings.ini into a Bindings value and back. Reading goes from the file's
 * bytes through a UTF-8 check to parse_bindings_text, which hands each line that has content to
 * apply_line and stops at the first refusal. Writing goes through validate_bindings, which gives a
 * normalised copy, then compose_bindings_text, and only then the atomic writer. Both directions
 * share find_action, normalize_key_name and the option normalisers, so a spelling means the same
 * on either side. They must also agree on the setting names, on commas between keys and on "none"
 * for an action without keys.
 */
#include "bindings/bindings_file.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "bindings/key_names.hpp"
#include "bindings/setting_values.hpp"
#include "common/text.hpp"
#include "platform/atomic_write.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace bindings {

namespace {

constexpr std::string_view kFileName = "bindings.ini";

// Each line starts with "#", so the reader drops the whole block. It is written anew on each save,
// and nothing from the previous file is carried over.
constexpr std::string_view kHeader =
    "# Edit while the game is closed, or live via F10 -> Controls.\n"
    "# Multiple keys for one button are separated by commas. Mouse1 = left, Mouse2 = right.\n"
    "# A-Z, 0-9, named keys (CapsLock, Shift, Ctrl, Alt, Mouse1..5, WheelUp/WheelDown, F1..F12,\n"
    "# Num0..Num9, Arrows), or Windows virtual key codes such as 0xA2.\n"
    "# Live hotkeys: F5 = on-foot mode, F6 = cursor lock, F7 = first-person, F8 = auto-center, [/] = "
    "AimSensitivity\n";

// The decoder's cause for a file whose bytes are not UTF-8 text.
constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";

// The shortest decimal that reads back as the same 32-bit float, positional, no exponent.
std::string float_text(float value) {
    // Tiny values give the longest texts, at around 50 characters, so 128 hold any finite float.
    // The fixed form writes 0.00005 as such and not as 5e-05.
    char buf[128];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (ec != std::errc()) return fmt::format("{}", value);
    return std::string(buf, end);
}

std::string_view bool_text(bool value) { return value ? "1" : "0"; }

// A decimal number: optional sign, digits with an optional decimal point, optional exponent.
bool is_decimal_number(std::string_view s) {
    std::size_t i = 0;
    auto digits = [&] {
        std::size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        return i - start;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // Digits on both sides of the point are counted together, so "5." and ".5" pass with one digit
    // each, while "." and "+" have none and fail.
    std::size_t mantissa = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == s.size();
}

// The value as the nearest 32-bit float when it is a finite number greater than zero.
std::optional<float> parse_sensitivity(std::string_view text) {
    // from_chars would also take words such as "inf" and "nan"; the grammar check keeps them out
    // and guarantees a first character for the next line.
    if (!is_decimal_number(text)) return std::nullopt;
    // from_chars reads a leading minus but refuses a plus.
    if (text.front() == '+') text.remove_prefix(1);
    float value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (end != text.data() + text.size()) return std::nullopt;
    // Out of range is an overflow to infinity or an underflow to zero: neither is a sensitivity.
    if (ec != std::errc()) return std::nullopt;
    // "0" and "-1" are well-formed numbers and get this far, to be refused here.
    if (!std::isfinite(value) || !(value > 0.0f)) return std::nullopt;
    return value;
}

std::string line_error(std::size_t line, std::string_view what) {
    return fmt::format("bindings.ini line {}: {}", line, what);
}

// Used on names that normalize_key_name has already made canonical, so "esc, ESCAPE" leaves a
// single Esc. A hex code is not matched with a named key: "A" and "0x41" stay two entries.
bool contains_ignoring_case(const std::vector<std::string>& list, std::string_view name) {
    for (const auto& k : list)
        if (common::iequals_ascii(k, name)) return true;
    return false;
}

// A row here teaches only the reader about a setting; compose_bindings_text writes each one by
// name, so a new setting needs both.
struct BoolSetting {
    std::string_view key;
    bool Bindings::* field;
};
// clang-format off
constexpr BoolSetting kBoolSettings[] = {
    {"NativeAim", &Bindings::native_aim},
    {"InvertY", &Bindings::invert_y},
    {"MenuMouse", &Bindings::menu_mouse},
    {"KeyboardDriving", &Bindings::keyboard_driving},
    {"NativeActions", &Bindings::native_actions},
    {"WheelWeaponSwitch", &Bindings::wheel_weapon_switch},
};
// clang-format on

struct OptionSetting {
    std::string_view key;
    std::string Bindings::* field;
    // Gives the canonical spelling to store, or nothing when the word is not accepted, which
    // apply_line turns into an "invalid" error.
    std::optional<std::string> (*normalize)(std::string_view);
};
constexpr OptionSetting kOptionSettings[] = {
    {"Prompts", &Bindings::prompts, normalize_prompts},
    {"VehicleAutoCenter", &Bindings::vehicle_auto_center, normalize_vehicle_auto_center},
    {"SprintMode", &Bindings::sprint_mode, normalize_sprint_mode},
};

// Applies one "key = value" line to the bindings being read.
common::Result<> apply_line(Bindings& b, std::set<std::string_view>& actions_met, std::size_t line,
                            std::string_view key, std::string_view value) {
    // Settings are tried before actions, so an action that shared a setting's name could not be
    // reached from the file. A setting given twice keeps its last value.
    if (common::iequals_ascii(key, "Sensitivity") || common::iequals_ascii(key, "AimSensitivity")) {
        const bool aim = common::iequals_ascii(key, "AimSensitivity");
        auto parsed = parse_sensitivity(value);
        if (!parsed) return common::fail(line_error(line, aim ? "invalid AimSensitivity" : "invalid Sensitivity"));
        (aim ? b.aim_sensitivity : b.sensitivity) = *parsed;
        return {};
    }
    for (const auto& s : kBoolSettings) {
        if (!common::iequals_ascii(key, s.key)) continue;
        auto parsed = parse_bool_value(value);
        if (!parsed) return common::fail(line_error(line, fmt::format("invalid {}", s.key)));
        b.*s.field = *parsed;
        return {};
    }
    for (const auto& s : kOptionSettings) {
        if (!common::iequals_ascii(key, s.key)) continue;
        auto canonical = s.normalize(value);
        if (!canonical) return common::fail(line_error(line, fmt::format("invalid {}", s.key)));
        b.*s.field = std::move(*canonical);
        return {};
    }
    // The key is accepted with any value and has no effect, so a file that contains it still
    // loads.
    if (common::iequals_ascii(key, "Enabled")) return {};

    const ActionSpec* action = find_action(key);
    if (!action) return common::fail(line_error(line, fmt::format("unknown binding '{}'", key)));
    // Marked before the value is looked at, so "none" also counts as met and the action is not
    // given its default keys later. The set holds views of the table's names, not of the text
    // being read.
    actions_met.insert(action->name);
    auto& list = b.keys[std::string(action->name)];
    if (is_unbound_value(value)) {
        // Unbinding also drops keys that earlier lines gave the same action.
        list.clear();
        return {};
    }
    // Keys are added to the list, so two lines for one action combine: "Q" and then "E, Q" gives
    // Q, E. An empty or unbound piece is skipped, so "Q, none, E" binds Q and E.
    for (auto token : common::split(value, ',')) {
        if (is_unbound_value(token)) continue;
        auto name = normalize_key_name(token);
        if (!name) return common::fail_with_context(std::move(name.error()), line_error(line, "invalid key"));
        if (!contains_ignoring_case(list, *name)) list.push_back(std::move(*name));
    }
    return {};
}

}  // namespace

common::Result<Bindings> parse_bindings_text(std::string_view text) {
    Bindings b = default_bindings();
    // The other settings fall back to default_bindings when their line is absent; a file without a
    // SprintMode line reads as click.
    b.sprint_mode = "click";
    // The default keys are removed first because apply_line appends; otherwise the file's keys
    // would be added to the defaults instead of replacing them.
    for (auto& [name, list] : b.keys) list.clear();
    std::set<std::string_view> actions_met;

    std::size_t number = 0;
    for (auto line : common::split(text, '\n')) {
        // Blank and comment lines count too, so the number in an error matches the one a text
        // editor shows.
        ++number;
        // The cut is made anywhere in the line, so a comment may follow a value, and "#" can be
        // part of neither a key nor a value.
        if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = common::trim_unicode(line);
        if (line.empty()) continue;
        auto eq = line.find('=');
        if (eq == std::string_view::npos) return common::fail(line_error(number, "expected Key = Value"));
        auto key = common::trim_unicode(line.substr(0, eq));
        auto value = common::trim_unicode(line.substr(eq + 1));
        if (auto r = apply_line(b, actions_met, number, key, value); !r) return std::unexpected(std::move(r.error()));
    }

    // Only `fill_in` actions that the file never mentions get their default keys. Other actions
    // without a line stay unbound.
    for (const auto& action : action_table())
        if (action.fill_in && !actions_met.contains(action.name))
            b.keys[std::string(action.name)] = default_keys(action);
    return b;
}

std::string bindings_file_path(std::string_view bindings_path, std::string_view game_dir, std::string_view data_dir) {
    if (!bindings_path.empty()) return std::string(bindings_path);
    if (!game_dir.empty()) return platform::join(game_dir, kFileName);
    return platform::join(data_dir, kFileName);
}

common::Result<BindingsReply> read_bindings_file(const std::string& path) {
    auto bytes = platform::read_file(path);
    if (!bytes) {
        if (bytes.error().is_not_found()) return BindingsReply{path, false, default_bindings()};
        return common::fail_with_context(std::move(bytes.error()), fmt::format("Reading {}", path));
    }
    if (!common::is_valid_utf8(*bytes))
        return common::fail_with_context(common::make_error(std::string(kNotUtf8)), fmt::format("Reading {}", path));
    auto parsed = parse_bindings_text(*bytes);
    // The error already names its line in bindings.ini, so it is passed on without the "Reading"
    // context.
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    return BindingsReply{path, true, std::move(*parsed)};
}

common::Result<Bindings> validate_bindings(const Bindings& given) {
    Bindings b = given;
    // The reader asks only for a number above zero; the range is enforced here, on writing. Both
    // limits are included.
    if (!(std::isfinite(b.sensitivity) && b.sensitivity >= 0.005f && b.sensitivity <= 5.0f))
        return common::fail("Stick sensitivity must be between 0.005 and 5.0");
    if (!(std::isfinite(b.aim_sensitivity) && b.aim_sensitivity >= 0.00005f && b.aim_sensitivity <= 0.05f))
        return common::fail("1:1 Aim sensitivity must be between 0.00005 and 0.05");

    auto sprint = normalize_sprint_mode(b.sprint_mode);
    if (!sprint) return common::fail("Sprint mode must be click, hold, tap, or holda");
    b.sprint_mode = std::move(*sprint);
    auto prompts = normalize_prompts(b.prompts);
    if (!prompts) return common::fail("Prompts must be auto, keys, xbox, or playstation");
    b.prompts = std::move(*prompts);
    auto center = normalize_vehicle_auto_center(b.vehicle_auto_center);
    if (!center) return common::fail("Vehicle auto-center must be auto, off, or on");
    b.vehicle_auto_center = std::move(*center);

    KeyMap keys;
    // Each action of the table gets an entry, so one that the caller left out comes back unbound,
    // not with its default keys.
    for (const auto& action : action_table()) keys[std::string(action.name)] = {};
    // The given entries in ascending byte order of their names (the map's order): of two names of one
    // action in different letter case, the later one wins.
    for (const auto& [name, tokens] : given.keys) {
        const ActionSpec* action = find_action(name);
        if (!action) return common::fail(fmt::format("Unknown keybind action '{}'", name));
        std::vector<std::string> list;
        for (const auto& token : tokens) {
            if (is_unbound_value(token)) continue;
            auto key = normalize_key_name(token);
            if (!key) return std::unexpected(std::move(key.error()));
            if (!contains_ignoring_case(list, *key)) list.push_back(std::move(*key));
        }
        // Stored under the table's spelling of the name. Assigning replaces the list, unlike the
        // reader, which combines repeated lines.
        keys[std::string(action->name)] = std::move(list);
    }
    b.keys = std::move(keys);
    return b;
}

// A missing entry and an empty list are treated alike.
void write_binding_line(const KeyMap& keys, std::string& text, std::string_view action, bool write_none) {
    auto it = keys.find(std::string(action));
    if (it != keys.end() && !it->second.empty()) {
        text += fmt::format("{} = {}\n", action, fmt::join(it->second, ", "));
    } else if (write_none) {
        text += fmt::format("{} = none\n", action);
    }
}

std::string compose_bindings_text(const Bindings& b) {
    std::string text(kHeader);
    text += fmt::format("Sensitivity = {}\n", float_text(b.sensitivity));
    text += fmt::format("NativeAim = {}\n", bool_text(b.native_aim));
    text += fmt::format("AimSensitivity = {}\n", float_text(b.aim_sensitivity));
    text += fmt::format("InvertY = {}\n", bool_text(b.invert_y));
    text += fmt::format("MenuMouse = {}\n", bool_text(b.menu_mouse));
    text += fmt::format("Prompts = {}\n", b.prompts);
    text += fmt::format("KeyboardDriving = {}\n", bool_text(b.keyboard_driving));
    text += fmt::format("VehicleAutoCenter = {}\n", b.vehicle_auto_center);
    text += fmt::format("NativeActions = {}\n", bool_text(b.native_actions));
    text += fmt::format("WheelWeaponSwitch = {}\n", bool_text(b.wheel_weapon_switch));

    const auto actions = action_table();
    // The "none" matters here: without a line, the reader would take a `fill_in` action as not
    // mentioned and give it its default keys again.
    for (const auto& action : actions)
        if (action.fill_in) write_binding_line(b.keys, text, action.name, true);
    for (auto name : {"MoveUp", "MoveDown", "MoveLeft", "MoveRight"}) write_binding_line(b.keys, text, name, false);
    write_binding_line(b.keys, text, "Sprint", true);
    text += fmt::format("SprintMode = {}\n", b.sprint_mode);
    bool after_sprint = false;
    // The actions from RT onward in table order close the file. Those with `fill_in` were written
    // above and are skipped, and an unbound one needs no line because the reader leaves it empty.
    for (const auto& action : actions) {
        if (action.name == "RT") after_sprint = true;
        if (after_sprint && !action.fill_in) write_binding_line(b.keys, text, action.name, false);
    }
    return text;
}

common::Result<BindingsReply> write_bindings_file(const std::string& path, const Bindings& bindings) {
    // The text is composed from the normalised copy, not from the argument, because
    // compose_bindings_text writes option words and key names as it finds them. The reply carries
    // the same copy.
    auto valid = validate_bindings(bindings);
    if (!valid) return std::unexpected(std::move(valid.error()));
    if (auto r = platform::write_atomic(path, compose_bindings_text(*valid)); !r)
        return std::unexpected(std::move(r.error()));
    return BindingsReply{path, true, std::move(*valid)};
}

}  // namespace bindings
