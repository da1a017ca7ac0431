/*
 * Checks the JSON form of bindings in both directions, including the reply that wraps them with a
 * path and an exists flag. Encoding has a fixed member order and the shortest float text, so the
 * output can be compared as a string. Decoding starts from the defaults, overwrites what the input
 * supplies and refuses wrong types. It does not check names or ranges, so a decoded value may
 * still be refused when it is written to a file.
 */
#include "bindings/bindings_json.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "common/json.hpp"

namespace {

using namespace bindings;
namespace json = common::json;

// Goes through real JSON text, so the parser's number handling is tested along with the decoder.
// On failure it records the error and returns an empty Bindings, never dereferencing a failed
// result.
Bindings decode(const std::string& text) {
    auto value = json::parse(text);
    EXPECT_TRUE(value) << value.error().text();
    if (!value) return {};
    auto b = bindings_from_json(*value);
    EXPECT_TRUE(b) << text << ": " << b.error().text();
    return b ? *b : Bindings{};
}

// The text itself must parse; the failure has to come from the decoder. An unexpected success
// returns an empty string, which matches none of the expected messages, so the caller's comparison
// fails too.
std::string decode_error(const std::string& text) {
    auto value = json::parse(text);
    EXPECT_TRUE(value) << value.error().text();
    if (!value) return {};
    auto b = bindings_from_json(*value);
    EXPECT_FALSE(b) << text;
    return b ? std::string() : b.error().text();
}

TEST(BindingsJson, DefaultsEncodeInFixedOrder) {
    const std::string text = json::write_compact(bindings_to_json(default_bindings()));
    // Settings come in a fixed order, with keys last. Actions are sorted by byte value, so
    // capitals go before small letters and LT precedes LookDown. Sprint appears with an empty
    // list, because unbound actions are not left out.
    EXPECT_EQ(text,
              "{\"sensitivity\":0.135,\"nativeAim\":true,\"aimSensitivity\":0.0015,\"invertY\":false,"
              "\"menuMouse\":true,\"prompts\":\"auto\",\"keyboardDriving\":true,\"vehicleAutoCenter\":\"auto\","
              "\"nativeActions\":true,\"wheelWeaponSwitch\":true,\"sprintMode\":\"tap\",\"keys\":{"
              "\"A\":[\"Shift\",\"Enter\"],\"AircraftYawLeft\":[\"Q\"],\"AircraftYawRight\":[\"E\"],"
              "\"B\":[\"R\",\"Backspace\"],\"Dive\":[\"Ctrl\"],\"DpadDown\":[\"Down\"],\"DpadLeft\":[\"Left\"],"
              "\"DpadRight\":[\"E\",\"Right\"],\"DpadUp\":[\"Up\"],\"Focus\":[\"CapsLock\",\"Mouse4\"],"
              "\"Handbrake\":[\"Space\"],\"Headlights\":[\"H\"],\"LB\":[\"Tab\"],\"LS\":[\"Ctrl\"],"
              "\"LT\":[\"Mouse2\"],\"LookDown\":[\"K\"],\"LookLeft\":[\"J\"],\"LookRight\":[\"L\"],"
              "\"LookUp\":[\"I\"],\"Menu\":[\"Esc\"],\"MoveDown\":[\"S\"],\"MoveLeft\":[\"A\"],"
              "\"MoveRight\":[\"D\"],\"MoveUp\":[\"W\"],\"QuickThrow\":[\"G\"],\"RB\":[\"Q\",\"Mouse5\"],"
              "\"RS\":[\"C\",\"Mouse3\"],\"RT\":[\"Mouse1\"],\"RightStickMouse\":[\"Alt\"],\"Sprint\":[],"
              "\"SwitchShoulder\":[\"X\"],\"VehicleAim\":[\"Mouse2\"],\"View\":[\"V\"],\"X\":[\"Space\",\"X\"],"
              "\"Y\":[\"F\"]}}");
}

TEST(BindingsJson, FloatsAreShortestSinglePrecision) {
    Bindings b = default_bindings();
    b.sensitivity = 5.0f;
    b.aim_sensitivity = 0.00005f;
    auto v = bindings_to_json(b);
    // The decimal point is kept for whole numbers in JSON, unlike the ini file, which writes 5.
    EXPECT_EQ(json::write_compact(v["sensitivity"]), "5.0");
    EXPECT_EQ(json::write_compact(v["aimSensitivity"]), json::shortest_float_text(0.00005f));
    // Widened to double the value would read 4.999999873689376e-05; it reads back exactly.
    auto back = bindings_from_json(*json::parse(json::write_compact(v)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->aim_sensitivity, 0.00005f);
    EXPECT_EQ(*back, b);
}

TEST(BindingsJson, ReplyMembers) {
    BindingsReply reply{"/data/bindings.ini", false, default_bindings()};
    auto v = bindings_reply_to_json(reply);
    ASSERT_TRUE(v);
    std::string text = json::write_compact(*v);
    EXPECT_TRUE(text.starts_with("{\"path\":\"/data/bindings.ini\",\"exists\":false,\"bindings\":{\"sensitivity\":"))
        << text;
    // JSON text has to be valid Unicode, so a path with a stray 0xFF byte makes the whole reply
    // fail. The dot ends the hex escape; a hex digit there would be taken as part of it.
    auto bad = bindings_reply_to_json(BindingsReply{"/data/\xff.ini", true, default_bindings()});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().text(), "path contains invalid UTF-8 characters");
}

TEST(BindingsJson, DecodingFillsMissingMembersFromDefaults) {
    // An empty object, unknown members and an empty array all leave the defaults untouched.
    EXPECT_EQ(decode("{}"), default_bindings());
    EXPECT_EQ(decode("{\"version\": 3, \"extra\": {\"x\": [1]}}"), default_bindings());
    EXPECT_EQ(decode("[]"), default_bindings());

    Bindings no_keys = default_bindings();
    // A keys member replaces the default map as a whole. Merging would bring back default keys for
    // actions the sender left out.
    no_keys.keys.clear();
    EXPECT_EQ(decode("{\"keys\": {}}"), no_keys);

    Bindings b = decode(
        "{\"sensitivity\": 1, \"invertY\": true, \"prompts\": \" KB \", "
        "\"keys\": {\"moveup\": [\"w\", \"none\"], \"Jump\": []}}");
    EXPECT_EQ(b.sensitivity, 1.0f);
    EXPECT_TRUE(b.invert_y);
    EXPECT_EQ(b.prompts, " KB ");  // validated only by the writer
    // Just the two names that were sent, in their original spelling: moveup is not normalised and
    // the unknown Jump is not refused at this stage.
    EXPECT_EQ(b.keys.size(), 2u);
    EXPECT_EQ(b.keys.at("moveup"), (std::vector<std::string>{"w", "none"}));

    // An array fills the members by position, in the same order as the encoded object. Here 0.5 is
    // the sensitivity and false the native aim, and the rest keep their defaults.
    Bindings positional = decode("[0.5, false]");
    EXPECT_EQ(positional.sensitivity, 0.5f);
    EXPECT_FALSE(positional.native_aim);
    EXPECT_EQ(positional.aim_sensitivity, 0.0015f);

    // Any number, converted to the nearest single-precision value.
    EXPECT_EQ(decode("{\"aimSensitivity\": 0.0015}").aim_sensitivity, 0.0015f);
    // 1e300 is far above the largest float, about 3.4e38, so it becomes infinity without a
    // decoding error.
    EXPECT_EQ(decode("{\"sensitivity\": 1e300}").sensitivity, std::numeric_limits<float>::infinity());
}

// Messages quote strings in double quotes and numbers in backticks. The last row has valid values
// for all twelve members, eleven settings and the key map, followed by one more, so the length
// reported is 13.
TEST(BindingsJson, DecodingRefusesWrongTypes) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"\"keys\"", "invalid type: string \"keys\", expected struct Bindings"},
        {"5", "invalid type: integer `5`, expected struct Bindings"},
        {"null", "invalid type: null, expected struct Bindings"},
        {"{\"nativeAim\": 1}", "invalid type: integer `1`, expected a boolean"},
        {"{\"sensitivity\": \"1\"}", "invalid type: string \"1\", expected f32"},
        {"{\"prompts\": 3}", "invalid type: integer `3`, expected a string"},
        {"{\"keys\": []}", "invalid type: sequence, expected a map"},
        {"{\"keys\": {\"MoveUp\": \"W\"}}", "invalid type: string \"W\", expected a sequence"},
        {"{\"keys\": {\"MoveUp\": [1]}}", "invalid type: integer `1`, expected a string"},
        {"[0.1, true, 0.001, false, true, \"auto\", true, \"auto\", true, true, \"tap\", {}, 1]",
         "invalid length 13, expected fewer elements in array"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_error(c.text), c.error) << c.text;
}

}  // namespace
