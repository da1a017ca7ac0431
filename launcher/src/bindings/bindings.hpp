#pragma once
// The runtime's mouse-and-keyboard controls as the launcher holds them: ten control settings, the
// sprint scheme and, for each of the 35 controller actions, the keys that press it.

#include <array>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bindings {

// Action name to its key names. Ordered by byte order of the names, which is also the order of the
// JSON form and the order in which the writer takes the entries.
using KeyMap = std::map<std::string, std::vector<std::string>>;

struct Bindings {
    float sensitivity = 0.135f;
    bool native_aim = true;
    float aim_sensitivity = 0.0015f;
    bool invert_y = false;
    bool menu_mouse = true;
    std::string prompts = "auto";
    bool keyboard_driving = true;
    std::string vehicle_auto_center = "auto";
    bool native_actions = true;
    bool wheel_weapon_switch = true;
    std::string sprint_mode = "tap";
    KeyMap keys;

    bool operator==(const Bindings&) const = default;
};

// The reply of the three bindings commands.
struct BindingsReply {
    std::string path;
    bool exists = false;
    Bindings bindings;

    bool operator==(const BindingsReply&) const = default;
};

// One row of the action table.
struct ActionSpec {
    std::string_view name;
    std::string_view stands_for;                   // the controller input, as the page tags it
    std::array<std::string_view, 2> default_keys;  // unused places are empty
    // Written as "none" when unbound, and given its default keys by the reader when a file has no line
    // for it (files from before the action existed).
    bool fill_in = false;
};

// The 35 actions in their fixed order.
std::span<const ActionSpec> action_table();
// Looks an action up by name without regard to ASCII letter case; nullptr when there is none.
const ActionSpec* find_action(std::string_view name);
// The default keys of an action, in order.
std::vector<std::string> default_keys(const ActionSpec& action);

// The defaults: every action with its default keys (`Sprint` unbound).
Bindings default_bindings();

}  // namespace bindings
