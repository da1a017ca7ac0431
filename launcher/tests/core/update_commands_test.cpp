// check_update and install_update through the real launcher-host, against a loopback server standing in
// for the release service.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "host_session.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/sha256.hpp"
#include "testing/https_server.hpp"
#include "testing/zip_fixture.hpp"

namespace {

using core_tests::HostSession;
using core_tests::Value;
using nlohmann::json;

constexpr const char* latest = "api.github.com/repos/tarnwick/sorvane/releases/latest";

// The server is shared by the tests of this suite, while host is built anew for each. Routes
// therefore outlast a test, and a test that depends on an answer sets its own before calling the
// host.
class UpdateCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new testing_support::HttpsServer({"api.github.com", "github.com"}); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    // The settings reach launcher-host through its environment, so they must be in place before a
    // test starts it. They give it the server's certificate file and where to connect in place of
    // the real hosts.
    void SetUp() override {
        host.env["SORVANE_TEST_CA_FILE"] = server->ca_file();
        host.env["SORVANE_TEST_CONNECT_TO"] = server->connect_to_text();
    }
    HostSession host;
    static testing_support::HttpsServer* server;
};
testing_support::HttpsServer* UpdateCommands::server = nullptr;

// The tag loses its leading v on the way, from v0.4.0 to 0.4.0, and the assets are told apart by
// name, not position: the checksums come first in the list here. The release page address is not
// in the record, so the host supplies it.
TEST_F(UpdateCommands, CheckAnswersTheReleaseRecord) {
    json release = {{"tag_name", "v0.4.0"},
                    {"name", "Spring"},
                    {"body", "Fixes."},
                    {"assets",
                     {{{"name", "SHA256SUMS.txt"}, {"browser_download_url", "https://github.com/s"}},
                      {{"name", "sorvane-win64.zip"}, {"browser_download_url", "https://github.com/z"}, {"size", 7}}}}};
    server->set_routes({{latest, {{"body", release.dump()}}}});
    Value reply = host.call("check_update");
    EXPECT_EQ(reply.dump(),
              R"({"id":1,"ok":{"currentVersion":"0.3.0-pre","latestVersion":"0.4.0","updateAvailable":true,)"
              R"("releaseName":"Spring","releaseUrl":"https://github.com/tarnwick/sorvane/releases/latest",)"
              R"("notes":"Fixes.","assetUrl":"https://github.com/z","assetSize":7,)"
              R"("checksumsUrl":"https://github.com/s","source":"GitHub"}})");
}

TEST_F(UpdateCommands, CheckFailuresAreOneErrorText) {
    server->set_routes({{latest, {{"body", R"({"tag_name":null})"}}}});
    Value reply = host.call("check_update");
    // Column 13 is where null begins: the brace takes column 1, the quoted tag_name 2 to 11 and
    // the colon 12.
    EXPECT_EQ(reply["error"],
              "Parsing the GitHub release metadata: invalid type: null, expected a string at line 1 column 13");
    // Sets a new answer for the same route, so the next call meets a plain HTTP failure instead of
    // the bad record.
    server->set_routes({{latest, {{"status", 503}}}});
    EXPECT_EQ(host.call("check_update")["error"], "GitHub returned HTTP 503 Service Unavailable");
}

// A server that keeps sending, a little at a time, never holds the check: the whole reply is one read
// within the check's time limit (shortened here, through the test host only).
TEST_F(UpdateCommands, ATricklingReplyEndsTheCheckAtItsTimeLimit) {
    server->set_routes({{latest, {{"body_repeat", {32, 40 * 65536}}, {"piece_delay", 0.25}}}});
    host.env["SORVANE_TEST_UPDATE_TEXT_LIMIT_MS"] = "1500";
    EXPECT_EQ(host.call("check_update")["error"],
              "Reading the GitHub release response: The response from https://api.github.com/repos/tarnwick/"
              "sorvane/releases/latest did not arrive whole within 1500 ms");
}

// A whole update through launcher-host copied into an install folder: the events, the relaunch of the
// new copy, and that copy's start-up committing the update.
TEST_F(UpdateCommands, InstallRelaunchesTheNewLauncherWhichKeepsTheUpdate) {
    std::string install = host.dir().mkdir("install");
    std::string exe = platform::join(install, "sorvane-launcher.exe");
    // A sanitizer build's launcher-host is larger than read_file's default cap; an update member may be.
    constexpr std::uint64_t big = std::uint64_t{1} << 30;
    auto bytes = platform::read_file(LAUNCHER_HOST_EXE, big);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_TRUE(platform::copy_file_new(LAUNCHER_HOST_EXE, exe));
    ASSERT_TRUE(platform::set_executable(exe));
    host.dir().write("install/sorvane.exe", "old runtime");

    std::string new_launcher = *bytes + "\n# a newer build\n";
    std::string data = host.dir().write("new-launcher.bin", new_launcher);
    std::string zip = host.dir().at("sorvane-win64.zip");
    testing_support::make_zip(zip, {{{"name", "sorvane.exe"}, {"data", "new runtime"}},
                                    {{"name", "sorvane-launcher.exe"}, {"data_file", data}}});
    auto archive = platform::read_file(zip, big);
    json release = {{"tag_name", "v0.4.0"},
                    {"assets",
                     {{{"name", "sorvane-win64.zip"},
                       {"browser_download_url", "https://github.com/z.zip"},
                       {"size", archive->size()}},
                      {{"name", "SHA256SUMS.txt"}, {"browser_download_url", "https://github.com/sums"}}}}};
    server->set_routes({{latest, {{"body", release.dump()}}},
                        {"github.com/sums", {{"body", platform::sha256_hex(*archive) + "  sorvane-win64.zip\n"}}},
                        {"github.com/z.zip", {{"body_file", zip}}}});

    host.program = exe;
    auto run = host.run_lines({R"({"id":1,"cmd":"install_update","args":{"kelnExe":)" +
                               json(platform::join(install, "sorvane.exe")).dump() + "}}"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::vector<std::string> stages;
    for (const auto& e : run.events()) {
        EXPECT_EQ(e["event"], "update-progress");
        // Progress during the transfer repeats the downloading stage.
        const auto stage = e["payload"]["stage"].get<std::string>();
        if (stages.empty() || stages.back() != stage) stages.push_back(stage);
    }
    EXPECT_EQ(stages, (std::vector<std::string>{"checking", "downloading", "verifying", "installing", "restarting"}))
        << run.err << run.reply(1).dump();
    EXPECT_EQ(*platform::read_file(platform::join(install, "sorvane.exe")), "new runtime");

    // The new copy was started without arguments; its start-up commits the update and removes the old copy.
    // It runs on its own, so its work is watched for (a minute is a guard against a hang, not a limit).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto gone = [&](const std::string& path) {
        while (platform::exists(path) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return !platform::exists(path);
    };
    EXPECT_TRUE(gone(platform::join(install, ".sorvane-rollback")));
    EXPECT_TRUE(gone(exe + ".old"));
    EXPECT_EQ(platform::read_file(exe, big).value_or(""), new_launcher);
    EXPECT_EQ(*platform::read_file(platform::join(install, "sorvane.exe")), "new runtime");
}

TEST_F(UpdateCommands, InstallReadsItsArgumentAndRefusesWhenUpToDate) {
    EXPECT_EQ(host.call("install_update")["error"].get<std::string>().find("kelnExe") != std::string::npos, true);
    server->set_routes({{latest, {{"body", R"({"tag_name":"v0.3.0-pre"})"}}}});
    // An empty kelnExe passes as an argument, unlike a missing one, so the refusal here comes from
    // the version: the offered tag equals the running one.
    EXPECT_EQ(host.call("install_update", {{"kelnExe", ""}})["error"], "SORVANE v0.3.0-pre is already up to date");
}

}  // namespace
