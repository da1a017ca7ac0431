// The mods folder's lock between programs, and the clean-up of temporary files left by a stopped program.

#include <gtest/gtest.h>

#include <filesystem>

#include "folder_tree.hpp"
#include "lib/folder_layout.hpp"
#include "lib/folder_lock.hpp"
#include "lib/off_switch.hpp"
#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "testing/temp_dir.hpp"
#include "tool_runner.hpp"

namespace {

using namespace mods_tests;
namespace fs = std::filesystem;

TEST(FolderLock, AChangeWaitsForAnotherProgramAndThenGivesUp) {
    testing_support::TempDir dir;
    dir.write("m/a.dll", "a");
    bool held_elsewhere = false;
    auto other = platform::ExclusiveFileLock::try_acquire(dir.at("m/.sorvane-mods.lock"), held_elsewhere);
    ASSERT_TRUE(other);
    const auto before = folder_tree(dir.path());

    auto busy = run_tool({"--dir", "m", "disable", "a.dll"}, dir.path());
    EXPECT_EQ(busy.exit_code, 1);
    EXPECT_EQ(busy.err, "Error: Another program is changing the mods folder; try again\n");
    EXPECT_EQ(folder_tree(dir.path()), before);
    // Listing changes nothing and does not wait.
    EXPECT_EQ(run_tool({"--dir", "m", "list"}, dir.path()).exit_code, 0);

    other->release();
    EXPECT_EQ(run_tool({"--dir", "m", "disable", "a.dll"}, dir.path()).exit_code, 0);
    EXPECT_TRUE(platform::is_file(dir.at("m/disabled/a.dll")));
}

TEST(FolderLock, StaleTemporaryFilesOfTheLibrarysOwnNamesGo) {
    testing_support::TempDir dir;
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::minutes(2);
    const std::string own(modman::kTempFilePrefix);
    struct Entry {
        std::string name;
        bool old;
        bool removed;
    };
    const Entry entries[] = {
        {own + "AbC123", true, true},  // an interrupted add, load-order or off-switch write
        {own + "000000", true, true},
        {own + "New123", false, false},   // younger than a minute: perhaps still being written
        {own + "AbC12", true, false},     // five characters only
        {own + "AbC1234", true, false},   // seven
        {own + "-bC123", true, false},    // not a letter or digit
        {own + "AbC123.dll", true, false},  // a mod
        // The player's own files, whatever they look like.
        {".tmpAbC123", true, false},
        {"x.dll.partQwErTy", true, false},
        {"a.dll.part", true, false},
        {"c.dll", true, false},
    };
    for (const auto& e : entries) {
        auto path = dir.write("m/" + e.name, "x");
        if (e.old) fs::last_write_time(path, old_time);
    }
    dir.write("m/disabled/" + own + "AbC123", "x");  // only the mods folder itself is cleaned
    fs::last_write_time(dir.at("m/disabled/" + own + "AbC123"), old_time);

    // Listing changes nothing; the next change cleans up.
    ASSERT_EQ(run_tool({"--dir", "m", "list"}, dir.path()).exit_code, 0);
    for (const auto& e : entries) EXPECT_TRUE(platform::exists(dir.at("m/" + e.name))) << e.name;
    ASSERT_EQ(run_tool({"--dir", "m", "disable", "c.dll"}, dir.path()).exit_code, 0);
    for (const auto& e : entries) {
        if (e.name == "c.dll") continue;
        EXPECT_EQ(platform::exists(dir.at("m/" + e.name)), !e.removed) << e.name;
    }
    EXPECT_TRUE(platform::exists(dir.at("m/disabled/" + own + "AbC123")));
}

// Every name that the file system takes as a mod is installed, moved and ordered: the temporary files
// beside it never make a name longer than the mod's own.
TEST(FolderLock, TheLongestModNameTheFileSystemTakes) {
    testing_support::TempDir dir;
    const std::string name = std::string(255 - 4, 'n') + ".dll";
    dir.mkdir("src");
    {
        // Written in place: the test folder's own writer also goes through a longer temporary name.
        auto source = platform::File::create_new(dir.at("src/" + name));
        ASSERT_TRUE(source) << source.error().text();
        ASSERT_TRUE(source->write_all("long"));
    }
    auto add = run_tool({"--dir", "m", "add", "src/" + name}, dir.path());
    EXPECT_EQ(add.exit_code, 0) << add.err;
    EXPECT_EQ(dir.read("m/" + name), "long");
    auto order = run_tool({"--dir", "m", "order", name, "1"}, dir.path());
    EXPECT_EQ(order.exit_code, 0) << order.err;
    auto off = run_tool({"--dir", "m", "off"}, dir.path());
    EXPECT_EQ(off.exit_code, 0) << off.err;
    EXPECT_EQ(folder_tree(dir.path()),
              (std::vector<std::string>{"m/", "m/all-off.txt=" + std::string(modman::kAllOffText),
                                        "m/load-order.txt=# Load order: one mod file name per line, the first loads "
                                        "first.\r\n" +
                                            name + "\r\n",
                                        "m/" + name + "=long", "src/", "src/" + name + "=long"}))
        << "no temporary file is left behind";
}

TEST(FolderLock, TheLockFileIsNeverListedAsAMod) {
    testing_support::TempDir dir;
    dir.write("m/a.dll", "a");
    ASSERT_EQ(run_tool({"--dir", "m", "order", "a.dll", "1"}, dir.path()).exit_code, 0);
    ASSERT_TRUE(platform::exists(dir.at("m/.sorvane-mods.lock")));
    auto list = run_tool({"--dir", "m", "list"}, dir.path());
    EXPECT_EQ(list.out.find(".sorvane"), std::string::npos) << list.out;
}

}  // namespace
