// Refusals of sorvane-mods: mods folders inside a game folder (links followed) and writes through links.

#include <gtest/gtest.h>

#include <filesystem>

#include "folder_tree.hpp"
#include "lib/safety_checks.hpp"
#include "testing/links.hpp"
#include "testing/temp_dir.hpp"
#include "tool_runner.hpp"

namespace {

using namespace mods_tests;
using Args = std::vector<std::string>;
namespace fs = std::filesystem;
using testing_support::kNoLinksHere;
using testing_support::make_file_link;
using testing_support::make_folder_link;

std::string inside_game(const std::string& checked, const std::string& game) {
    return "Error: " + checked + " is inside the game folder (" + game +
           "), links and junctions followed, where Sorvane never writes; keep sorvane.exe and its mods in a folder "
           "of their own\n";
}

// Every changing command, with a mod name the folder holds where one is needed.
// clang-format off
const std::vector<Args> kChangingCommands = {
    {"enable", "a.dll"}, {"disable", "a.dll"},     {"add", "src/b.dll"}, {"remove", "a.dll"},
    {"order", "a.dll", "1"}, {"off"},               {"on"},              {"disable", "not a mod.txt"},
    {"add", "src/notes.txt", "--overwrite"},
};
// clang-format on

void expect_refused_everywhere(const testing_support::TempDir& dir, const std::string& mods,
                               const std::string& message) {
    const auto before = folder_tree(dir.path());
    for (auto args : kChangingCommands) {
        args.insert(args.begin(), {"--dir", mods});
        auto run = run_tool(args, dir.path());
        EXPECT_EQ(run.exit_code, 1) << args[2];
        EXPECT_EQ(run.out, "") << args[2];
        EXPECT_EQ(comparable_report(run.err), comparable_report(message)) << args[2];
    }
    EXPECT_EQ(folder_tree(dir.path()), before);
}

TEST(ModsToolSafety, ModsFolderInsideTheGameFolder) {
    testing_support::TempDir dir;
    dir.write("Game/game_scarlett_master.exe", "game");
    dir.write("Game/mods/a.dll", "a");
    dir.write("src/b.dll", "b");
    dir.write("src/notes.txt", "n");
    expect_refused_everywhere(dir, "Game/mods", inside_game("Game/mods", dir.at("Game")));
    // A folder that does not exist yet is judged by the nearest one that does.
    expect_refused_everywhere(dir, "Game/not/there", inside_game("Game/not/there", dir.at("Game")));

    auto list = run_tool({"--dir", "Game/mods", "list"}, dir.path());
    EXPECT_EQ(list.exit_code, 0) << "listing never refuses a folder";
    EXPECT_EQ(list.out, "Mods folder: Game/mods\n" + kHeader + "  1  enabled   dll            1  a.dll\n");
}

TEST(ModsToolSafety, LinksIntoTheGameFolderAreFollowed) {
    testing_support::TempDir dir;
    dir.write("Game/game_scarlett_master.exe", "game");
    dir.write("Game/inner/a.dll", "a");
    dir.write("src/b.dll", "b");
    dir.write("src/notes.txt", "n");
    if (!make_folder_link(dir.at("Game/inner"), dir.at("linked"))) GTEST_SKIP() << kNoLinksHere;
    expect_refused_everywhere(dir, "linked", inside_game("linked", dir.at("Game")));
    expect_refused_everywhere(dir, "linked/later", inside_game("linked/later", dir.at("Game")));

    // The folder itself is fine, but its removed folder leads into the game.
    dir.write("m/a.dll", "a");
    make_folder_link(dir.at("Game/inner"), dir.at("m/removed"));
    expect_refused_everywhere(dir, "m", inside_game(native("m/removed"), dir.at("Game")));
}

TEST(ModsToolSafety, WhatMakesAGameFolder) {
    testing_support::TempDir dir;
    dir.mkdir("NotGame/game_scarlett_master.exe");
    auto off = run_tool({"--dir", "NotGame/mods", "off"}, dir.path());
    EXPECT_EQ(off.exit_code, 0) << "a folder named like the game does not make a game folder: " << off.err;

    EXPECT_EQ(modman::find_game_folder(""), std::nullopt);
    EXPECT_EQ(modman::find_game_folder(dir.at("NotGame/mods")), std::nullopt);
    dir.write("Game/game_scarlett_master.exe", "game");
    EXPECT_EQ(modman::find_game_folder(dir.at("Game/a/../mods")), dir.at("Game"));

    dir.write("real.exe", "game");
    dir.mkdir("LinkGame");
    if (!make_file_link(dir.at("real.exe"), dir.at("LinkGame/game_scarlett_master.exe"))) GTEST_SKIP() << kNoLinksHere;
    auto refused = run_tool({"--dir", "LinkGame/mods", "off"}, dir.path());
    EXPECT_EQ(refused.err, inside_game("LinkGame/mods", dir.at("LinkGame"))) << "a link to a file counts";

    EXPECT_EQ(modman::find_game_folder(dir.at("LinkGame/a/../mods")), dir.at("LinkGame"));
}

TEST(ModsToolSafety, NothingIsWrittenThroughALink) {
    testing_support::TempDir dir;
    dir.write("outside.txt", "keep");
    dir.mkdir("m");
    if (!make_file_link(dir.at("outside.txt"), dir.at("m/all-off.txt"))) GTEST_SKIP() << kNoLinksHere;
    auto off = run_tool({"--dir", "m", "off"}, dir.path());
    EXPECT_EQ(off.exit_code, 1);
    EXPECT_EQ(off.err,
              "Error: " + native("m/all-off.txt") + " is a link or junction; Sorvane does not write through links\n");
    EXPECT_EQ(dir.read("outside.txt"), "keep");

    // Switching on deletes the link itself, never its target.
    auto on = run_tool({"--dir", "m", "on"}, dir.path());
    EXPECT_EQ(on.exit_code, 0) << on.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.at("m/all-off.txt"))));
    EXPECT_EQ(dir.read("outside.txt"), "keep");

    // A linked load order is read through the link but replaced by a file of its own; its target stays.
    dir.write("m/a.dll", "a");
    make_file_link(dir.at("outside.txt"), dir.at("m/load-order.txt"));
    auto order = run_tool({"--dir", "m", "order", "a.dll", "1"}, dir.path());
    EXPECT_EQ(order.exit_code, 0) << order.err;
    EXPECT_FALSE(fs::is_symlink(dir.at("m/load-order.txt")));
    EXPECT_EQ(dir.read("m/load-order.txt"),
              "# Load order: one mod file name per line, the first loads first.\r\nkeep\r\na.dll\r\n");
    EXPECT_EQ(dir.read("outside.txt"), "keep");

    // A link left where an old temporary copy used to lie is not written through either.
    dir.write("src/b.dll", "new");
    make_file_link(dir.at("outside.txt"), dir.at("m/b.dll.part"));
    auto add = run_tool({"--dir", "m", "add", "src/b.dll"}, dir.path());
    EXPECT_EQ(add.exit_code, 0) << add.err;
    EXPECT_EQ(dir.read("m/b.dll"), "new");
    EXPECT_EQ(dir.read("outside.txt"), "keep");
}

TEST(ModsToolSafety, SameFile) {
    testing_support::TempDir dir;
    dir.write("a/x.dll", "same");
    dir.write("b/x.dll", "same");
    EXPECT_TRUE(modman::same_file(dir.at("a/x.dll"), dir.at("a/./x.dll")));
    EXPECT_FALSE(modman::same_file(dir.at("a/x.dll"), dir.at("b/x.dll")));
    EXPECT_FALSE(modman::same_file(dir.at("a/x.dll"), dir.at("missing.dll")));
    EXPECT_TRUE(modman::refuse_link(dir.at("missing.dll")));
    EXPECT_TRUE(modman::refuse_link(dir.at("a/x.dll")));
    if (!make_folder_link(dir.at("a"), dir.at("j"))) GTEST_SKIP() << kNoLinksHere;
    EXPECT_TRUE(modman::same_file(dir.at("a/x.dll"), dir.at("j/x.dll")));
    EXPECT_FALSE(modman::refuse_link(dir.at("j")));
}

#ifdef _WIN32
// Windows spellings of one place: a path in the "\\?\" form stays in that form, and a file written in other
// letter case is the same file, so installing a mod over itself is refused rather than setting the source
// aside.
TEST(ModsToolSafety, WindowsSpellingsOfOnePlace) {
    testing_support::TempDir dir;
    dir.write("Game/game_scarlett_master.exe", "game");
    dir.write("m/foo.dll", "mine");
    const std::string longform = "\\\\?\\" + dir.path();
    EXPECT_EQ(modman::find_game_folder(longform + "\\Game\\mods"), longform + "\\Game");
    auto off = run_tool({"--dir", longform + "\\Game\\mods", "off"}, dir.path());
    EXPECT_EQ(off.exit_code, 1);
    EXPECT_EQ(off.err, inside_game(longform + "\\Game\\mods", longform + "\\Game"));

    EXPECT_TRUE(modman::same_file(dir.at("m/foo.dll"), dir.at("M/FOO.DLL")));
    EXPECT_TRUE(modman::same_file(dir.at("m/foo.dll"), longform + "\\m\\foo.dll"));
    const auto before = folder_tree(dir.path());
    auto add = run_tool({"--dir", "m", "add", "M/FOO.DLL", "--overwrite"}, dir.path());
    EXPECT_EQ(add.exit_code, 1);
    EXPECT_EQ(add.err, "Error: FOO.DLL is that file already; use enable or disable\n");
    EXPECT_EQ(folder_tree(dir.path()), before);
}
#endif

}  // namespace
