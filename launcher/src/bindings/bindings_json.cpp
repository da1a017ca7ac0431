#include "bindings/bindings_json.hpp"

#include <functional>
#include <utility>

#include <fmt/format.h>

#include "common/text.hpp"

namespace bindings {

namespace json = common::json;
using common::Result;

namespace {

constexpr std::string_view kExpected = "struct Bindings";

Result<KeyMap> read_key_map(const json::Node& node) {
    if (node.kind != json::Kind::object) return std::unexpected(json::invalid_type(node, "a map"));
    KeyMap keys;
    for (const auto& member : node.members) {
        if (member.value.kind != json::Kind::array)
            return std::unexpected(json::invalid_type(member.value, "a sequence"));
        std::vector<std::string> list;
        for (const auto& item : member.value.items) {
            auto text = json::read_string(item);
            if (!text) return std::unexpected(std::move(text.error()));
            list.push_back(std::move(*text));
        }
        keys[member.key] = std::move(list);  // of two equal names the later wins
    }
    return keys;
}

// One reader per member, in member order.
using MemberRead = std::function<Result<>(const json::Node&)>;
struct MemberReader {
    std::string_view key;
    MemberRead read;
};

std::vector<MemberReader> member_readers(Bindings& b) {
    auto f32 = [](float& target) -> MemberRead {
        return [&target](const json::Node& n) -> Result<> {
            auto v = json::read_f32(n);
            if (!v) return std::unexpected(std::move(v.error()));
            target = *v;
            return {};
        };
    };
    auto boolean = [](bool& target) -> MemberRead {
        return [&target](const json::Node& n) -> Result<> {
            auto v = json::read_bool(n);
            if (!v) return std::unexpected(std::move(v.error()));
            target = *v;
            return {};
        };
    };
    auto text = [](std::string& target) -> MemberRead {
        return [&target](const json::Node& n) -> Result<> {
            auto v = json::read_string(n);
            if (!v) return std::unexpected(std::move(v.error()));
            target = std::move(*v);
            return {};
        };
    };
    return {
        {"sensitivity", f32(b.sensitivity)},
        {"nativeAim", boolean(b.native_aim)},
        {"aimSensitivity", f32(b.aim_sensitivity)},
        {"invertY", boolean(b.invert_y)},
        {"menuMouse", boolean(b.menu_mouse)},
        {"prompts", text(b.prompts)},
        {"keyboardDriving", boolean(b.keyboard_driving)},
        {"vehicleAutoCenter", text(b.vehicle_auto_center)},
        {"nativeActions", boolean(b.native_actions)},
        {"wheelWeaponSwitch", boolean(b.wheel_weapon_switch)},
        {"sprintMode", text(b.sprint_mode)},
        {"keys",
         [&b](const json::Node& n) -> Result<> {
             auto keys = read_key_map(n);
             if (!keys) return std::unexpected(std::move(keys.error()));
             b.keys = std::move(*keys);
             return {};
         }},
    };
}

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
    if (!common::is_valid_utf8(reply.path)) return common::fail("path contains invalid UTF-8 characters");
    json::Value out = json::Value::object();
    out["path"] = reply.path;
    out["exists"] = reply.exists;
    out["bindings"] = bindings_to_json(reply.bindings);
    return out;
}

Result<Bindings> bindings_from_json(const json::Node& node) {
    Bindings b = default_bindings();
    auto readers = member_readers(b);

    if (node.kind == json::Kind::array) {
        if (node.items.size() > readers.size())
            return common::fail(
                json::error_at(node, fmt::format("invalid length {}, expected fewer elements in array", node.items.size())));
        for (std::size_t i = 0; i < node.items.size(); ++i)
            if (auto r = readers[i].read(node.items[i]); !r) return std::unexpected(std::move(r.error()));
        return b;
    }

    json::RecordReader record(node, kExpected);
    for (auto& member : readers) record.custom(member.key, member.read);
    if (auto done = record.finish(); !done) return std::unexpected(std::move(done.error()));
    return b;
}

Result<Bindings> bindings_from_json(const json::Value& value) { return bindings_from_json(json::tree_from_value(value)); }

}  // namespace bindings
