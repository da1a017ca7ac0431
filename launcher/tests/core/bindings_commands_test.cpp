// load_bindings, save_bindings and reset_bindings driven through the real launcher-host.

#include <gtest/gtest.h>

#include <string>

#include "host_session.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace {

using core_tests::error_of;
using core_tests::HostSession;
using core_tests::Value;

Value location(const std::string& bindings_path, const std::string& game_dir) {
    return Value{{"bindingsPath", bindings_path}, {"gameDir", game_dir}};
}

TEST(BindingsCommandsHost, LoadWithoutFileGivesDefaultsInTheDataFolder) {
    HostSession host;
    Value reply = host.call("load_bindings", location("", ""));
    ASSERT_TRUE(reply.contains("ok")) << reply.dump();
    const Value& ok = reply["ok"];
    const std::string path = platform::join(host.data_dir(), "bindings.ini");
    EXPECT_EQ(ok["path"], path);
    EXPECT_EQ(ok["exists"], false);
    EXPECT_EQ(ok["bindings"]["sprintMode"], "tap");
    // Written as the shortest single-precision text, so the page reads exactly 0.135 and 0.0015.
    EXPECT_EQ(ok["bindings"]["sensitivity"].get<double>(), 0.135);
    EXPECT_EQ(ok["bindings"]["aimSensitivity"].get<double>(), 0.0015);
    EXPECT_EQ(ok["bindings"]["keys"].size(), 35u);
    EXPECT_EQ(ok["bindings"]["keys"].begin().key(), "A");
    EXPECT_FALSE(platform::exists(path));
}

TEST(BindingsCommandsHost, ResetLoadSaveKeepTheFile) {
    HostSession host;
    const std::string game_dir = host.dir().mkdir("game");
    const std::string file = platform::join(game_dir, "bindings.ini");

    auto first = host.run({{"reset_bindings", location("", game_dir)}, {"load_bindings", location("", game_dir)}});
    ASSERT_EQ(first.exit_code, 0) << first.err;
    Value reset = first.reply(1);
    Value load = first.reply(2);
    ASSERT_TRUE(reset.contains("ok")) << reset.dump();
    ASSERT_TRUE(load.contains("ok")) << load.dump();
    EXPECT_EQ(reset["ok"]["path"], file);
    EXPECT_EQ(reset["ok"]["exists"], true);
    EXPECT_EQ(load["ok"], reset["ok"]);
    const std::string written = host.dir().read("game/bindings.ini");
    EXPECT_TRUE(written.starts_with("# Edit while the game is closed, or live via F10 -> Controls.\n")) << written;

    Value args = location("", game_dir);
    args["bindings"] = load["ok"]["bindings"];
    Value save = host.call("save_bindings", args);
    ASSERT_TRUE(save.contains("ok")) << save.dump();
    EXPECT_EQ(save["ok"], load["ok"]);
    EXPECT_EQ(host.dir().read("game/bindings.ini"), written);
}

TEST(BindingsCommandsHost, SaveNormalisesAndTheConfiguredPathWins) {
    HostSession host;
    const std::string configured = host.dir().at("profile/keys.ini");
    Value args = location(configured, host.dir().at("game"));
    args["bindings"] = Value{{"prompts", "DualSense"}, {"keys", {{"moveup", {"w", "W", "none"}}}}};
    Value save = host.call("save_bindings", args);
    ASSERT_TRUE(save.contains("ok")) << save.dump();
    EXPECT_EQ(save["ok"]["path"], configured);
    EXPECT_EQ(save["ok"]["bindings"]["prompts"], "playstation");
    EXPECT_EQ(save["ok"]["bindings"]["keys"]["MoveUp"], Value::array({"W"}));
    EXPECT_EQ(save["ok"]["bindings"]["keys"]["Headlights"], Value::array());
    const std::string text = host.dir().read("profile/keys.ini");
    EXPECT_NE(text.find("\nMoveUp = W\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nHeadlights = none\n"), std::string::npos) << text;
    EXPECT_FALSE(platform::exists(host.dir().at("game")));
}

TEST(BindingsCommandsHost, Errors) {
    HostSession host;
    const std::string game_dir = host.dir().mkdir("game");
    host.dir().write("game/bindings.ini", "# a comment\nMoveUp = W\nJump = Space\n");
    auto with_bindings = [&](Value bindings) {
        Value args = location("", game_dir);
        args["bindings"] = std::move(bindings);
        return args;
    };
    struct Case {
        std::string cmd;
        Value args;
        std::string error;
    // clang-format off
    } cases[] = {
        {"load_bindings", Value{{"gameDir", ""}},
         "invalid args `bindingsPath` for command `load_bindings`: command load_bindings missing required key "
         "bindingsPath"},
        {"reset_bindings", Value{{"bindingsPath", ""}, {"gameDir", 3}},
         "invalid args `gameDir` for command `reset_bindings`: invalid type: integer `3`, expected a string"},
        {"save_bindings", location("", game_dir),
         "invalid args `bindings` for command `save_bindings`: command save_bindings missing required key bindings"},
        {"save_bindings", with_bindings("tap"),
         "invalid args `bindings` for command `save_bindings`: invalid type: string \"tap\", expected struct Bindings"},
        {"save_bindings", with_bindings(Value{{"nativeAim", 1}}),
         "invalid args `bindings` for command `save_bindings`: invalid type: integer `1`, expected a boolean"},
        {"load_bindings", location("", game_dir), "bindings.ini line 3: unknown binding 'Jump'"},
        {"save_bindings", with_bindings(Value{{"sensitivity", 0.004}}), "Stick sensitivity must be between 0.005 and 5.0"},
        {"save_bindings", with_bindings(Value{{"keys", {{"Jump", {"Space"}}}}}), "Unknown keybind action 'Jump'"},
        {"save_bindings", with_bindings(Value{{"keys", {{"MoveUp", {"Foo"}}}}}), "Unsupported key binding: Foo"},
    };
    // clang-format on
    std::vector<std::pair<std::string, Value>> requests;
    for (const auto& c : cases) requests.emplace_back(c.cmd, c.args);
    auto run = host.run(requests);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(error_of(run.reply(int(i + 1))), cases[i].error) << cases[i].cmd << " " << cases[i].args.dump();
    // Every failure left the file as it was.
    EXPECT_EQ(host.dir().read("game/bindings.ini"), "# a comment\nMoveUp = W\nJump = Space\n");
}

}  // namespace
