/*
 * Runs the load, reset and save commands against real files in a temporary folder and checks the
 * JSON replies. The commands share their leading arguments: data folder, configured path, game
 * folder. From these they settle on one bindings file, and a good reply carries its path, an
 * exists flag and the bindings. Saving takes decoded Bindings, so the round trip goes from reply
 * to JSON text, back through the decoder and into the file.
 */
#include "bindings/bindings_commands.hpp"

#include <gtest/gtest.h>

#include <string>

#include "bindings/bindings_json.hpp"
#include "common/json.hpp"
#include "platform/fs.hpp"
#include "testing/temp_dir.hpp"

namespace {

using namespace bindings;
namespace json = common::json;
using testing_support::TempDir;

TEST(BindingsCommands, LoadWithoutFileAnswersDefaultsAndCreatesNothing) {
    TempDir dir;
    const std::string data_dir = dir.mkdir("data");
    // With no configured path and no game folder, the location falls back to bindings.ini in the
    // data folder.
    auto reply = load_bindings_command(data_dir, "", "");
    ASSERT_TRUE(reply) << reply.error().text();
    EXPECT_EQ((*reply)["path"], dir.at("data/bindings.ini"));
    EXPECT_EQ((*reply)["exists"], false);
    EXPECT_EQ((*reply)["bindings"], bindings_to_json(default_bindings()));
    EXPECT_EQ((*reply)["bindings"]["sprintMode"], "tap");
    EXPECT_FALSE(platform::exists(dir.at("data/bindings.ini")));
}

TEST(BindingsCommands, ResetLoadSaveRoundTripKeepsTheBytes) {
    TempDir dir;
    const std::string game_dir = dir.mkdir("game");
    const std::string file = dir.at("game/bindings.ini");

    // The data folder is only named here, not created, because a game folder that is given wins
    // over it.
    auto reset = reset_bindings_command(dir.at("data"), "", game_dir);
    ASSERT_TRUE(reset) << reset.error().text();
    EXPECT_EQ((*reset)["path"], file);
    EXPECT_EQ((*reset)["exists"], true);
    const std::string written = dir.read("game/bindings.ini");

    auto load = load_bindings_command(dir.at("data"), "", game_dir);
    ASSERT_TRUE(load) << load.error().text();
    EXPECT_EQ((*load)["exists"], true);
    EXPECT_EQ((*load)["bindings"], (*reset)["bindings"]);

    // The page sends back what it was given, through JSON text.
    auto sent = json::parse(json::write_compact((*load)["bindings"]));
    ASSERT_TRUE(sent);
    auto decoded = bindings_from_json(*sent);
    ASSERT_TRUE(decoded) << decoded.error().text();
    auto save = save_bindings_command(dir.at("data"), "", game_dir, *decoded);
    ASSERT_TRUE(save) << save.error().text();
    // The whole reply has to match, path and exists included, not just the bindings.
    EXPECT_EQ(*save, *load);
    EXPECT_EQ(dir.read("game/bindings.ini"), written);
}

TEST(BindingsCommands, SaveIntoMissingFolderOfConfiguredPath) {
    TempDir dir;
    const std::string configured = dir.at("profiles/mine/keys.ini");
    auto b = default_bindings();
    b.keys["Sprint"] = {"lshift"};
    auto save = save_bindings_command(dir.at("data"), configured, dir.at("game"), b);
    ASSERT_TRUE(save) << save.error().text();
    EXPECT_EQ((*save)["path"], configured);
    EXPECT_EQ((*save)["bindings"]["keys"]["Sprint"], json::Value::array({"LShift"}));
    // The newlines on both sides pin a whole line, so SprintMode or a header comment cannot
    // satisfy the search.
    EXPECT_NE(dir.read("profiles/mine/keys.ini").find("\nSprint = LShift\n"), std::string::npos);
}

TEST(BindingsCommands, FailuresAreTheBodiesErrors) {
    TempDir dir;
    const std::string game_dir = dir.mkdir("game");
    dir.write("game/bindings.ini", "# mine\nFoo = 1\n");

    auto load = load_bindings_command(dir.at("data"), "", game_dir);
    ASSERT_FALSE(load);
    EXPECT_EQ(load.error().text(), "bindings.ini line 2: unknown binding 'Foo'");

    auto b = default_bindings();
    b.keys["Jump"] = {"Space"};
    auto save = save_bindings_command(dir.at("data"), "", game_dir, b);
    ASSERT_FALSE(save);
    EXPECT_EQ(save.error().text(), "Unknown keybind action 'Jump'");
    // The old file cannot even be loaded, yet a refused save leaves its bytes alone.
    EXPECT_EQ(dir.read("game/bindings.ini"), "# mine\nFoo = 1\n");
}

}  // namespace
