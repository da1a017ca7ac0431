// The mods folder's lock between programs, and the clean-up of temporary files left by a stopped program.

#include <gtest/gtest.h>

#include <filesystem>

#include "folder_tree.hpp"
#include "lib/folder_layout.hpp"
#include "lib/folder_lock.hpp"
#include "lib/off_switch.hpp"
#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "testing/links.hpp"
#include "testing/temp_dir.hpp"
#include "tool_runner.hpp"

namespace {

using namespace mods_tests;
using Args = std::vector<std::string>;
using testing_support::make_file_link;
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

// The lock file is opened by name like every file the library writes: never through a link, and never
// when something else than a file stands there; nothing is changed then.
TEST(FolderLock, TheLockIsTakenOnlyOnAFileOfItsOwn) {
    testing_support::TempDir dir;
    dir.write("Game/game_scarlett_master.exe", "game");
    dir.mkdir("Game/sub");
    dir.write("Game/sub/existing", "keep");
    dir.write("m/a.dll", "a");
    const std::string lock = native("m/.sorvane-mods.lock");
    auto refused = [&](const std::string& message) {
        const auto before = testing_support::folder_tree(dir.path());
        auto run = run_tool({"--dir", "m", "disable", "a.dll"}, dir.path());
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.err, "Error: " + message + "\n");
        EXPECT_EQ(testing_support::folder_tree(dir.path()), before);
    };
    const std::string link_refusal = lock + " is a link or junction; Sorvane does not write through links";
    if (make_file_link(dir.at("Game/sub/created-by-lock"), dir.at("m/.sorvane-mods.lock"))) {
        refused(link_refusal);
        EXPECT_FALSE(platform::exists(dir.at("Game/sub/created-by-lock")));
        ASSERT_TRUE(platform::remove_file(dir.at("m/.sorvane-mods.lock")));
        make_file_link(dir.at("Game/sub/existing"), dir.at("m/.sorvane-mods.lock"));
        refused(link_refusal);
        ASSERT_TRUE(platform::remove_file(dir.at("m/.sorvane-mods.lock")));
    }
    dir.mkdir("m/.sorvane-mods.lock");
    refused(lock + " is not a regular file");
    ASSERT_TRUE(platform::remove_empty_folder(dir.at("m/.sorvane-mods.lock")));
#ifndef _WIN32  // a named pipe cannot stand in a folder on Windows
    platform::RunRequest mkfifo;
    mkfifo.argv = {"mkfifo", dir.at("m/.sorvane-mods.lock")};
    ASSERT_TRUE(platform::run_captured(mkfifo));
    refused(lock + " is not a regular file");
    ASSERT_TRUE(platform::remove_file(dir.at("m/.sorvane-mods.lock")));
#endif
    auto disabled = run_tool({"--dir", "m", "disable", "a.dll"}, dir.path());
    EXPECT_EQ(disabled.exit_code, 0) << disabled.err;
}

#ifndef _WIN32  // Unix users and permission bits
// A lock file that another user made (0644: readable, not writable here) does not stop a user who may change
// the folder: the lock needs only to read it.
TEST(FolderLock, ALockFileOfAnotherUserStopsNoOneWhoMayChangeTheFolder) {
    testing_support::TempDir dir;
    dir.write("m/a.dll", "a");
    dir.write("m/.sorvane-mods.lock", "");
    fs::permissions(dir.at("m/.sorvane-mods.lock"), fs::perms(0644));
    auto system = [&](const Args& argv) {
        platform::RunRequest request;
        request.argv = argv;
        auto done = platform::run_captured(request);
        EXPECT_TRUE(done && done->exit_code == 0) << argv[0];
        return done ? done->out : std::string();
    };
    std::vector<std::string> as_other_user;
    if (system({"id", "-u"}) == "0\n") {
        // Root may write any file: the tool runs as nobody in a folder that nobody owns, the lock staying root's.
        fs::permissions(dir.path(), fs::perms(0755));
        system({"chown", "65534:65534", dir.at("m"), dir.at("m/a.dll")});
        as_other_user = {"--reuid=65534", "--regid=65534", "--clear-groups", kToolPath};
    } else {
        fs::permissions(dir.at("m/.sorvane-mods.lock"), fs::perms(0444));  // the same for this user
    }
    auto run = [&](const Args& args) {
        if (as_other_user.empty()) return run_tool(args, dir.path());
        Args full = as_other_user;
        full.insert(full.end(), args.begin(), args.end());
        return run_program("/usr/bin/setpriv", full, dir.path());
    };
    auto disabled = run({"--dir", "m", "disable", "a.dll"});
    EXPECT_EQ(disabled.exit_code, 0) << disabled.err;
    EXPECT_EQ(disabled.out, "a.dll is disabled.\n");
    EXPECT_EQ(dir.read("m/disabled/a.dll"), "a");

    // And it is still a lock: while another program holds it, the change waits and gives up.
    bool held_elsewhere = false;
    auto other = platform::ExclusiveFileLock::try_acquire(dir.at("m/.sorvane-mods.lock"), held_elsewhere);
    ASSERT_TRUE(other) << other.error().text();
    auto busy = run({"--dir", "m", "enable", "a.dll"});
    EXPECT_EQ(busy.err, "Error: Another program is changing the mods folder; try again\n");
}
#endif

TEST(FolderLock, TheLockFileIsNeverListedAsAMod) {
    testing_support::TempDir dir;
    dir.write("m/a.dll", "a");
    ASSERT_EQ(run_tool({"--dir", "m", "order", "a.dll", "1"}, dir.path()).exit_code, 0);
    ASSERT_TRUE(platform::exists(dir.at("m/.sorvane-mods.lock")));
    auto list = run_tool({"--dir", "m", "list"}, dir.path());
    EXPECT_EQ(list.out.find(".sorvane"), std::string::npos) << list.out;
}

}  // namespace
