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
    std::string exe = platform::join(dir, "launcher-host");
    EXPECT_TRUE(platform::copy_file_new(LAUNCHER_HOST_EXE, exe));
    std::string cmd = "chmod +x '" + exe + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return exe;
}

// Standard output of a bootstrap through the given copy of the host.
std::string bootstrap_output(const HostSession& host, const std::string& exe) {
    platform::RunRequest req;
    req.argv = {exe};
    req.replace_env = true;
    req.env = {"HOME=" + host.dir().path(), "XDG_CONFIG_HOME=" + host.dir().at("config"), "PATH=/usr/bin:/bin"};
    req.cwd = host.dir().path();
    req.input = R"({"id":1,"cmd":"bootstrap","args":{}})"
                "\n";
    auto r = platform::run_captured(req);
    EXPECT_TRUE(r);
    return r ? r->out : std::string();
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

TEST(Startup, PortableUserDataFolderWinsWhenItExists) {
    HostSession host;
    host.dir().mkdir("F:/UserData");
    EXPECT_EQ(data_dir_of(host), "F:/UserData/sorvane-launcher");
    EXPECT_TRUE(platform::is_folder(host.dir().at("F:/UserData/sorvane-launcher/webview")));
}

TEST(Startup, PortableUserDataThatIsAFileIsPassedOver) {
    HostSession host;
    host.dir().write("F:/UserData", "not a folder");
    EXPECT_EQ(data_dir_of(host), host.data_dir());
}

TEST(Startup, ConfigBesideTheExecutableWinsEvenOverThePortableFolder) {
    HostSession host;
    host.dir().mkdir("F:/UserData");
    std::string exe = copy_host(host, "app");
    host.dir().write("app/launcher-config.json", "{}");
    auto out = bootstrap_output(host, exe);
    EXPECT_NE(out.find("\"configPath\":\"" + host.dir().at("app/launcher-config.json") + "\""), std::string::npos)
        << out;
}

TEST(Startup, AFolderNamedLikeTheConfigBesideTheExecutableDoesNotCount) {
    HostSession host;
    std::string exe = copy_host(host, "app");
    host.dir().mkdir("app/launcher-config.json");
    auto out = bootstrap_output(host, exe);
    EXPECT_NE(out.find(host.data_dir()), std::string::npos) << out;
}

TEST(Startup, AFileNamedWebviewEndsStartUpWithStatus101) {
    HostSession host;
    host.dir().write("config/app.sorvane.launcher/webview", "in the way");
    auto run = host.run({{"bootstrap", Value::object()}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_TRUE(run.lines.empty());
    EXPECT_NE(run.err.find("File exists (os error 17)"), std::string::npos) << run.err;
}

}  // namespace
