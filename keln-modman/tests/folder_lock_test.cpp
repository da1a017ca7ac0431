// The mods folder's lock between programs, and the clean-up of temporary files left by a stopped program.

#include <gtest/gtest.h>

#include <filesystem>

#include "folder_tree.hpp"
#include "lib/folder_lock.hpp"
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
    struct Entry {
        const char* name;
        bool old;
        bool removed;
    };
    const Entry entries[] = {
        {"a.dll.partAbC123", true, true},     // an interrupted add
        {".tmpXyZ789", true, true},           // an interrupted load-order or off-switch write
        {"b.asi.part000000", true, true},
        {"a.dll.partNew123", false, false},   // younger than a minute: perhaps still being written
        {"notes.partAbC123", true, false},    // not a mod's name
        {"a.dll.partAbC12", true, false},     // five characters only
        {"a.dll.partAbC1234", true, false},   // seven
        {"a.dll.part-bC123", true, false},    // not a letter or digit
        {".tmpXyZ789.dll", true, false},      // a mod
        {"c.dll", true, false},
    };
    for (const auto& e : entries) {
        auto path = dir.write(std::string("m/") + e.name, "x");
        if (e.old) fs::last_write_time(path, old_time);
    }
    dir.write("m/disabled/a.dll.partAbC123", "x");  // only the mods folder itself is cleaned
    fs::last_write_time(dir.at("m/disabled/a.dll.partAbC123"), old_time);

    // Listing changes nothing; the next change cleans up.
    ASSERT_EQ(run_tool({"--dir", "m", "list"}, dir.path()).exit_code, 0);
    for (const auto& e : entries) EXPECT_TRUE(platform::exists(dir.at(std::string("m/") + e.name))) << e.name;
    ASSERT_EQ(run_tool({"--dir", "m", "disable", "c.dll"}, dir.path()).exit_code, 0);
    for (const auto& e : entries) {
        if (std::string_view(e.name) == "c.dll") continue;
        EXPECT_EQ(platform::exists(dir.at(std::string("m/") + e.name)), !e.removed) << e.name;
    }
    EXPECT_TRUE(platform::exists(dir.at("m/disabled/a.dll.partAbC123")));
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
