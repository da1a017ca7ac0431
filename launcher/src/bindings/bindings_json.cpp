/*
 * Converts bindings between the Bindings struct and the JSON exchanged with the page. Decoding
 * starts from the defaults and overwrites what the page sent; encoding writes all the members. The
 * member names must be the same in both directions, and neither checks ranges or spellings.
 */
#include "bindings/bindings_json.hpp"

#include "common/text.hpp"

namespace bindings {

namespace json = common::json;
using common::Result;

namespace {

// Goes to the record reader as the name of what it expected, for its error texts.
constexpr std::string_view kExpected = "struct Bindings";

}  // namespace

json::Value bindings_to_json(const Bindings& b) {
    json::Value keys = json::Value::object();
    for (const auto& [action, list] : b.keys) keys[action] = list;
    json::Value out = json::Value::object();
    out["sensitivity"] = json::float_value(b.sensitivity);
    out["nativeAim"] = b.native_aim;
    out["aimSensitivity"] = json::float_value(b.aim_sensitivity);
    out["invertY"] = b.invert_y;
    out["menuMouse"] = b.menu_mouse;
    out["prompts"] = b.prompts;
    out["keyboardDriving"] = b.keyboard_driving;
    out["vehicleAutoCenter"] = b.vehicle_auto_center;
    out["nativeActions"] = b.native_actions;
    out["wheelWeaponSwitch"] = b.wheel_weapon_switch;
    out["sprintMode"] = b.sprint_mode;
    out["keys"] = std::move(keys);
    return out;
}

Result<json::Value> bindings_reply_to_json(const BindingsReply& reply) {
    // JSON text is UTF-8, so a path in any other encoding is refused before it enters the reply.
    if (!common::is_valid_utf8(reply.path)) return common::fail("path contains invalid UTF-8 characters");
    json::Value out = json::Value::object();
    out["path"] = reply.path;
    out["exists"] = reply.exists;
    out["bindings"] = bindings_to_json(reply.bindings);
    return out;
}

Result<Bindings> bindings_from_json(const json::Node& node) {
    // An absent member leaves its field untouched, which is how the defaults get through.
    Bindings b = default_bindings();
    // Member order is also the order of the array form's values.
    json::RecordReader record(node, kExpected);
    // Each call names a member and the field it fills. Moving a call changes the meaning of the
    // array form, so a new member belongs at the end.
    record.field("sensitivity", b.sensitivity)
        .field("nativeAim", b.native_aim)
        .field("aimSensitivity", b.aim_sensitivity)
        .field("invertY", b.invert_y)
        .field("menuMouse", b.menu_mouse)
        .field("prompts", b.prompts)
        .field("keyboardDriving", b.keyboard_driving)
        .field("vehicleAutoCenter", b.vehicle_auto_center)
        .field("nativeActions", b.native_actions)
        .field("wheelWeaponSwitch", b.wheel_weapon_switch)
        .field("sprintMode", b.sprint_mode)
        .field("keys", b.keys)
        .accept_sequence();
    // The outcome of the whole chain is known only here, so `b` must not be used before this
    // check.
    if (auto done = record.finish(); !done) return std::unexpected(std::move(done.error()));
    return b;
}

Result<Bindings> bindings_from_json(const json::Value& value) {
    // Converted to the node form so that both overloads share one decoder.
    return bindings_from_json(json::tree_from_value(value));
}

}  // namespace bindings
