// check_update and install_update through the real launcher-host, against a loopback server standing in
// for the release service.
#include <gtest/gtest.h>

#include "host_session.hpp"
#include "testing/https_server.hpp"

namespace {

using core_tests::HostSession;
using core_tests::Value;
using nlohmann::json;

constexpr const char* latest = "api.github.com/repos/tarnwick/sorvane/releases/latest";

class UpdateCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new testing_support::HttpsServer({"api.github.com", "github.com"}); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        host.env["SORVANE_TEST_CA_FILE"] = server->ca_file();
        host.env["SORVANE_TEST_CONNECT_TO"] = server->connect_to_text();
    }
    HostSession host;
    static testing_support::HttpsServer* server;
};
testing_support::HttpsServer* UpdateCommands::server = nullptr;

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
    EXPECT_EQ(reply["error"], "Parsing the GitHub release metadata: invalid type: null, expected a string at line 1 column 13");
    server->set_routes({{latest, {{"status", 503}}}});
    EXPECT_EQ(host.call("check_update")["error"], "GitHub returned HTTP 503 Service Unavailable");
}

}  // namespace
