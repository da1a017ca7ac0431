// Paths the page or a file may hand over that the system would take otherwise than they read: a NUL inside
// a path, and a pipe or device where a file is read. Driven through the real launcher-host.

#include <gtest/gtest.h>

#include <string>

#include "host_session.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/process.hpp"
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
    EXPECT_EQ(error_of(run.reply(3)), "path contains a NUL character");
    EXPECT_EQ(error_of(run.reply(4)), "Reading " + path + ": path contains a NUL character");
    EXPECT_EQ(host.dir().read("victim.txt"), "keep");
    auto entries = platform::list_folder(host.dir().path());
    ASSERT_TRUE(entries);
    for (const auto& e : *entries) EXPECT_NE(e.name.substr(0, 4), ".tmp") << e.name;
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
// Windows has no named pipes among its files, but its devices answer to paths all the same.
TEST(UnusualPaths, ADeviceWhereAFileIsReadIsAnErrorNamingIt) {
    HostSession host;
    const std::string device = "\\\\.\\NUL";
    auto run = host.run({{"load_bindings", {{"bindingsPath", device}, {"gameDir", ""}}}});
    EXPECT_EQ(error_of(run.reply(1)), "Reading " + device + ": " + device + " is not a regular file");
}
#endif

}  // namespace
