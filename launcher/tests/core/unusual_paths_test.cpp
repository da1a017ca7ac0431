// Paths the page or a file may hand over that the system would take otherwise than they read: a NUL inside
// a path, and a pipe or device where a file is read. Driven through the real launcher-host.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_session.hpp"
#include "platform/absolute_path.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/process.hpp"
#include "testing/folder_tree.hpp"
#include "testing/links.hpp"
#include "testing/run_folders.hpp"

namespace {

using core_tests::error_of;
using core_tests::HostSession;
using core_tests::Value;

TEST(UnusualPaths, APathHoldingANulIsRefusedAndTouchesNothing) {
    HostSession host;
    const std::string victim = host.dir().write("victim.txt", "keep");
    const std::string path = victim + std::string(1, '\0') + ".ini";  // without the NUL: victim.txt
    auto run = host.run({
        {"check_path", {{"key", "bindings"}, {"path", path}}},
        {"check_path", {{"key", "cacheDir"}, {"path", host.dir().at("cache") + std::string(1, '\0')}}},
        {"reset_bindings", {{"bindingsPath", path}, {"gameDir", ""}}},
        {"load_bindings", {{"bindingsPath", path}, {"gameDir", ""}}},
    });
    EXPECT_EQ(error_of(run.reply(1)), "Choose a path without a NUL character");
    EXPECT_EQ(error_of(run.reply(2)), "Choose a path without a NUL character");
    EXPECT_EQ(error_of(run.reply(3)), "Choose a path without a NUL character");
    EXPECT_EQ(error_of(run.reply(4)), "Choose a path without a NUL character");
    EXPECT_EQ(host.dir().read("victim.txt"), "keep");
    auto entries = platform::list_folder(host.dir().path());
    ASSERT_TRUE(entries);
    for (const auto& e : *entries) EXPECT_NE(e.name.substr(0, 4), ".tmp") << e.name;
}

// Every command that reads or writes at a path it is handed refuses one that is not absolute, or too long
// for the system, with the path checks' wording and before any work: nothing appears in the launcher's
// working folder (the session folder here, where a relative path would lead) and nothing leaves it. An
// empty path keeps its meaning where it has one.
TEST(UnusualPaths, PathArgumentsThatAreNotAbsoluteAreRefusedBeforeAnyWork) {
    HostSession host;
    const auto& d = host.dir();
    // What the relative paths below would reach.
    d.write("relative/7952987A/saves/a/b/SARC0001", "save");
    d.write("m.dll", "MZ");
    d.write("shaders/extra.dxil", "foreign");
    const std::string exe = d.write("rt/sorvane.exe", "MZ");
    d.write("src/7952987A/saves/a/b/SARC0001", "theirs");
    const std::string saves_source = d.at("src");
    d.write("dravik/data/7952987A/data/slot.sav", "s");
    const std::string dravik_folder = d.at("dravik");
    const std::string data = d.mkdir("gamedata");
    std::string overlong = d.path();
    while (overlong.size() < 40000) overlong += std::string("a") + platform::separator();
    const Value bindings = host.call("load_bindings", {{"bindingsPath", ""}, {"gameDir", ""}})["ok"]["bindings"];
    auto config = [&](Value paths) {
        paths["kelnExe"] = exe;
        return Value{{"paths", std::move(paths)}};
    };
    const Value options = {{"saves", true}, {"settings", true}, {"bindings", true}, {"launcherOptions", true}};
    const auto before = testing_support::folder_tree(d.path());

    const std::string absolute = "Choose an absolute path";
    const std::string shorter =
        "Choose a shorter path (the system takes at most " + platform::path_length_limit() + ")";
    struct Case {
        std::string cmd;
        Value args;
        std::string error;  // "<ok>" when it succeeds
    };
    const Case cases[] = {
        {"save_bindings", {{"bindingsPath", "relative/x.ini"}, {"gameDir", ""}, {"bindings", bindings}}, absolute},
        {"save_bindings", {{"bindingsPath", ""}, {"gameDir", "\x01\x02"}, {"bindings", bindings}}, absolute},
        {"save_bindings", {{"bindingsPath", overlong + "x.ini"}, {"gameDir", ""}, {"bindings", bindings}}, shorter},
        {"reset_bindings", {{"bindingsPath", "relative/x.ini"}, {"gameDir", ""}}, absolute},
        {"reset_bindings", {{"bindingsPath", ""}, {"gameDir", "game"}}, absolute},
        {"load_bindings", {{"bindingsPath", "relative/x.ini"}, {"gameDir", ""}}, absolute},
        {"import_saves", {{"source", saves_source}, {"dataDir", ""}}, absolute},
        {"import_saves", {{"source", saves_source}, {"dataDir", "relative/x"}}, absolute},
        {"import_saves", {{"source", "relative"}, {"dataDir", data}}, absolute},
        {"import_saves", {{"source", saves_source}, {"dataDir", overlong}}, shorter},
        {"inspect_dravik_profile", {{"dataDir", data}, {"customDir", "dravik"}}, absolute},
        {"inspect_dravik_profile", {{"dataDir", "relative"}, {"customDir", dravik_folder}}, absolute},
        {"import_from_dravik",
         {{"config", config({{"dataDir", "relative"}})}, {"sourceDir", dravik_folder}, {"options", options}},
         absolute},
        {"import_from_dravik",
         {{"config", config({{"bindings", "b.ini"}})}, {"sourceDir", dravik_folder}, {"options", options}},
         absolute},
        {"import_from_dravik", {{"config", config({})}, {"sourceDir", "dravik"}, {"options", options}}, absolute},
        {"import_from_dravik", {{"config", config({})}, {"sourceDir", ""}, {"options", options}}, absolute},
        {"add_mod", {{"config", config({})}, {"source", "m.dll"}, {"overwrite", false}}, absolute},
        {"import_runtime", {{"kelnExe", exe}, {"id", "sdl"}, {"files", {d.at("m.dll"), "m.dll"}}}, absolute},
        {"install_update", {{"kelnExe", "rt/sorvane.exe"}}, absolute},
        {"pc_fix", {{"config", config({{"shaderReplace", "shaders"}})}, {"id", "shaders"}}, absolute},
        // The empty bindings path and game folder: the launcher's own bindings.ini.
        {"reset_bindings", {{"bindingsPath", ""}, {"gameDir", ""}}, "<ok>"},
    };
    std::vector<std::pair<std::string, Value>> requests;
    for (const auto& c : cases) requests.emplace_back(c.cmd, c.args);
    // The search never fails: a chosen folder that is not absolute is no place to look.
    requests.emplace_back("find_saves", Value{{"dataDir", data}, {"extra", "relative"}});
    auto run = host.run(requests);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(error_of(run.reply(i + 1)), cases[i].error)
            << cases[i].cmd << " " << cases[i].args.dump().substr(0, 200);
    EXPECT_EQ(run.reply(std::size(cases) + 1)["ok"], Value::array());

    auto after = testing_support::folder_tree(d.path());
    std::erase_if(after, [](const std::string& line) { return line.starts_with("config/"); });
    auto kept = before;
    std::erase_if(kept, [](const std::string& line) { return line.starts_with("config/"); });
    EXPECT_EQ(after, kept);
    EXPECT_TRUE(platform::is_file(platform::join(host.data_dir(), "bindings.ini")));
}

#ifndef _WIN32
// Named pipes in a folder (mkfifo) and /dev/zero are Linux's; Windows has neither in its file system.
std::string make_fifo(const std::string& path) {
    platform::RunRequest request;
    request.argv = {"mkfifo", path};
    auto run = platform::run_captured(request);
    EXPECT_TRUE(run && run->exit_code == 0) << "mkfifo " << path;
    return path;
}

TEST(UnusualPaths, APipeOrADeviceWhereAFileIsReadIsAnErrorNamingIt) {
    HostSession host;
    const std::string data = host.dir().mkdir("data");
    host.dir().mkdir("data/7952987A");
    const std::string settings = make_fifo(platform::join(data, "7952987A/settings.ini"));
    const std::string bindings = make_fifo(host.dir().at("bindings.ini"));
    host.dir().mkdir("config/app.sorvane.launcher");
    make_fifo(platform::join(host.data_dir(), "launcher-config.json"));
    auto run = host.run({
        {"load_settings", {{"dataDir", data}}},
        {"save_settings", {{"dataDir", data}, {"changes", {{"hdr", "on"}}}}},
        {"load_bindings", {{"bindingsPath", bindings}, {"gameDir", ""}}},
        {"load_bindings", {{"bindingsPath", "/dev/zero"}, {"gameDir", ""}}},
        {"bootstrap", Value::object()},
    });
    EXPECT_EQ(error_of(run.reply(1)), "Reading " + settings + ": " + settings + " is not a regular file");
    EXPECT_EQ(error_of(run.reply(2)), "Reading " + settings + ": " + settings + " is not a regular file");
    EXPECT_EQ(error_of(run.reply(3)), "Reading " + bindings + ": " + bindings + " is not a regular file");
    EXPECT_EQ(error_of(run.reply(4)), "Reading /dev/zero: /dev/zero is not a regular file");
    const std::string config = platform::join(host.data_dir(), "launcher-config.json");
    EXPECT_EQ(run.reply(5)["ok"]["notice"], "Opening " + config + ": " + config + " is not a regular file");
}
// A FIFO at the run log would hold the run start (and with it every later command) until a reader came:
// the start fails with the refusal at once, sends nothing, and the next command is answered.
TEST(UnusualPaths, APipeOrADeviceWhereTheRunLogIsWrittenFailsTheStart) {
    HostSession host;
    const auto folders = testing_support::make_run_folders(host.dir());
    const Value start = {
        {"config", {{"paths", {{"kelnExe", folders.exe}}}}}, {"kind", "profile"}, {"changes", Value::object()}};
    const std::string logs = host.dir().mkdir("config/app.sorvane.launcher/logs");
    const std::string log = platform::join(logs, "launcher.log");
    make_fifo(log);
    auto run = host.run({{"start_process", start}, {"stop_process", Value::object()}});
    EXPECT_EQ(error_of(run.reply(1)), log + " is not a regular file");
    EXPECT_EQ(run.reply(2)["ok"], Value(nullptr));
    EXPECT_TRUE(run.events().empty());
    EXPECT_EQ(platform::lstat(log).value_or(platform::FileInfo{}).type, platform::FileType::other);

    // A link to a device is followed and refused the same way.
    ASSERT_TRUE(platform::remove_file(log));
    ASSERT_TRUE(testing_support::make_file_link("/dev/null", log));
    run = host.run({{"start_process", start}});
    EXPECT_EQ(error_of(run.reply(1)), log + " is not a regular file");
    EXPECT_TRUE(run.events().empty());
}
#else
// Windows has no named pipes among its files, but its devices answer to paths all the same: a reserved
// name in a folder is read as the device and refused; a device-namespace path is no absolute path and is
// refused before anything is opened.
TEST(UnusualPaths, ADeviceWhereAFileIsReadIsAnErrorNamingIt) {
    HostSession host;
    const std::string reserved = host.dir().at("nul");
    auto run = host.run({{"load_bindings", {{"bindingsPath", reserved}, {"gameDir", ""}}},
                         {"load_bindings", {{"bindingsPath", "\\\\.\\NUL"}, {"gameDir", ""}}}});
    if (platform::absolute_path(reserved).value_or("").starts_with("\\\\.\\")) {
        EXPECT_EQ(error_of(run.reply(1)), "Reading " + reserved + ": " + reserved + " is not a regular file");
    }
    EXPECT_EQ(error_of(run.reply(2)), "Choose an absolute path");
}
#endif

}  // namespace
