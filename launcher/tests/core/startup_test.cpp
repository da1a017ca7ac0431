// Where the launcher keeps its files, and start-up failures, through the real launcher-host.

#include <gtest/gtest.h>

#include "host_session.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/process.hpp"

namespace {

using core_tests::HostSession;
using core_tests::Value;

// A copy of launcher-host in its own folder, so a launcher-config.json can lie beside it.
std::string copy_host(const HostSession& host, const std::string& folder) {
    std::string dir = host.dir().mkdir(folder);
    std::string exe = platform::join(dir, platform::file_name(LAUNCHER_HOST_EXE));
    EXPECT_TRUE(platform::copy_file_new(LAUNCHER_HOST_EXE, exe));
    EXPECT_TRUE(platform::set_executable(exe));
    return exe;
}

// Standard output of a bootstrap through the given copy of the host.
std::string bootstrap_output(const HostSession& host, const std::string& exe) {
    platform::RunRequest req;
    req.argv = {exe};
    req.replace_env = true;
    for (const auto& [name, value] : host.host_environment()) req.env.push_back(name + "=" + value);
    req.cwd = host.dir().path();
    req.input = R"({"id":1,"cmd":"bootstrap","args":{}})"
                "\n";
    auto r = platform::run_captured(req);
    EXPECT_TRUE(r);
    return r ? r->out : std::string();
}

// The configPath of that bootstrap's reply ("<no reply>" without one).
std::string config_path_through(const HostSession& host, const std::string& exe) {
    auto out = bootstrap_output(host, exe);
    auto reply = common::json::parse(out.substr(0, out.find('\n')));
    if (!reply || !reply->contains("ok")) return "<no reply> " + out;
    return (*reply)["ok"]["configPath"].get<std::string>();
}

std::string data_dir_of(const HostSession& host) {
    Value boot = host.call("bootstrap");
    std::string path = boot["ok"]["configPath"];
    return *platform::parent(path);
}

TEST(Startup, RoamingFolderIsTheDefault) {
    HostSession host;
    EXPECT_EQ(data_dir_of(host), host.data_dir());
    EXPECT_TRUE(platform::is_folder(platform::join(host.data_dir(), "webview")));
}

// On Windows "F:/UserData" names the drive F: itself, which a test cannot make. On Linux it is a relative
// path: a folder of that name below the working folder is not the portable root, as a file there is not.
#ifndef _WIN32
TEST(Startup, AFolderNamedLikeThePortableRootBelowTheWorkingFolderDoesNotCount) {
    for (bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "a folder" : "a file");
        HostSession host;
        if (folder) host.dir().mkdir("F:/UserData");
        else host.dir().write("F:/UserData", "not a folder");
        EXPECT_EQ(data_dir_of(host), host.data_dir());
        EXPECT_FALSE(platform::exists(host.dir().at("F:/UserData/sorvane-launcher")));
    }
}
#endif

TEST(Startup, ConfigBesideTheExecutableWins) {
    HostSession host;
    std::string exe = copy_host(host, "app");
    host.dir().write("app/launcher-config.json", "{}");
    EXPECT_EQ(config_path_through(host, exe), platform::join(host.dir().at("app"), "launcher-config.json"));
}

TEST(Startup, AFolderNamedLikeTheConfigBesideTheExecutableDoesNotCount) {
    HostSession host;
    std::string exe = copy_host(host, "app");
    host.dir().mkdir("app/launcher-config.json");
    EXPECT_EQ(config_path_through(host, exe), platform::join(host.data_dir(), "launcher-config.json"));
}

TEST(Startup, AFileNamedWebviewEndsStartUpWithStatus101) {
    HostSession host;
    host.dir().write("config/app.sorvane.launcher/webview", "in the way");
    auto run = host.run({{"bootstrap", Value::object()}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_TRUE(run.lines.empty());
    EXPECT_NE(run.err.find(core_tests::folder_over_file_error()), std::string::npos) << run.err;
}

}  // namespace
