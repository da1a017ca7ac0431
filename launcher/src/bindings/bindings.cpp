/*
 * Keeps the controller actions in one constant table and answers lookups from it. The default
 * bindings are built from the same rows, so a changed default key there reaches both the
 * per-action defaults and the full set. Pointers and views handed out refer to the table itself
 * and stay valid for the whole run.
 */
#include "bindings/bindings.hpp"

#include "common/text.hpp"

namespace bindings {

namespace {

// The size must match the rows: a missing row would leave an entry with an empty name, which
// default_bindings would add as an action. A key may serve several actions, as Ctrl does for LS
// and Dive, so a key does not identify one row.
constexpr std::array<ActionSpec, 35> kActions{{
    {"MoveUp", "left stick up", {"W", ""}, false},
    {"MoveDown", "left stick down", {"S", ""}, false},
    {"MoveLeft", "left stick left", {"A", ""}, false},
    {"MoveRight", "left stick right", {"D", ""}, false},
    {"Sprint", "optional extra sprint key", {"", ""}, false},
    {"RT", "right trigger", {"Mouse1", ""}, false},
    {"LT", "left trigger", {"Mouse2", ""}, false},
    {"A", "button A", {"Shift", "Enter"}, false},
    {"B", "button B", {"R", "Backspace"}, false},
    {"X", "button X", {"Space", "X"}, false},
    {"Y", "button Y", {"F", ""}, false},
    {"LB", "left bumper", {"Tab", ""}, false},
    {"RB", "right bumper", {"Q", "Mouse5"}, false},
    {"LS", "left stick click", {"Ctrl", ""}, false},
    {"RS", "right stick click", {"C", "Mouse3"}, false},
    {"Menu", "Menu button", {"Esc", ""}, false},
    {"View", "View button", {"V", ""}, false},
    {"DpadUp", "d-pad up", {"Up", ""}, false},
    {"DpadDown", "d-pad down", {"Down", ""}, false},
    {"DpadLeft", "d-pad left", {"Left", ""}, false},
    {"DpadRight", "d-pad right", {"E", "Right"}, false},
    {"Headlights", "native action", {"H", ""}, true},
    {"QuickThrow", "native action", {"G", ""}, true},
    {"SwitchShoulder", "native action", {"X", ""}, true},
    {"Dive", "native action", {"Ctrl", ""}, true},
    {"VehicleAim", "native action", {"Mouse2", ""}, true},
    {"Handbrake", "button A while driving a car", {"Space", ""}, true},
    {"AircraftYawLeft", "button X while flying", {"Q", ""}, true},
    {"AircraftYawRight", "button B while flying", {"E", ""}, true},
    {"Focus", "both sticks clicked", {"CapsLock", "Mouse4"}, true},
    {"RightStickMouse", "hold to steer the 360-degree right stick with the mouse", {"Alt", ""}, true},
    {"LookUp", "right stick up", {"I", ""}, false},
    {"LookDown", "right stick down", {"K", ""}, false},
    {"LookLeft", "right stick left", {"J", ""}, false},
    {"LookRight", "right stick right", {"L", ""}, false},
}};

}  // namespace

std::span<const ActionSpec> action_table() { return kActions; }

const ActionSpec* find_action(std::string_view name) {
    // Iterating by reference matters, because the address returned must be that of the table row
    // and not of a loop copy.
    for (const auto& action : kActions)
        if (common::iequals_ascii(action.name, name)) return &action;
    return nullptr;
}

std::vector<std::string> default_keys(const ActionSpec& action) {
    std::vector<std::string> out;
    // Empty places are skipped, so Sprint gives an empty list and Focus gives CapsLock, then
    // Mouse4.
    for (auto key : action.default_keys)
        if (!key.empty()) out.emplace_back(key);
    return out;
}

Bindings default_bindings() {
    Bindings b;
    // Unbound actions get an entry too, with an empty list. The other settings keep the initial
    // values declared in Bindings.
    for (const auto& action : kActions) b.keys[std::string(action.name)] = default_keys(action);
    return b;
}

}  // namespace bindings
