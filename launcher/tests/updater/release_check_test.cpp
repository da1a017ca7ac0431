// The release check: the strict reader of the service's reply, the reply record, the allowed hosts and
// the query against a loopback server standing in for the service.
#include <gtest/gtest.h>

#include "testing/https_server.hpp"
#include "updater/release_check.hpp"

namespace {

using nlohmann::json;
using updater::is_allowed_update_host;
using updater::parse_github_release;
using updater::update_info_for;

// Each refused text breaks one rule of the reader: a required key is absent, a key comes twice, a
// null stands where a string or array belongs, a value has the wrong type, or text follows the
// closing brace. The optional keys are strict too: `name`, `body` and `html_url` may be left out,
// yet null in their place is an error.
TEST(ReleaseReader, RefusesWhatIsNoRelease) {
    struct Case {
        const char* text;
        const char* message;  // the reader's message, before its position
    };
    const Case cases[] = {
        {R"({"name":"x"})", "missing field `tag_name`"},
        {R"({"tag_name":"v1","tag_name":"v2"})", "duplicate field `tag_name`"},
        {R"({"tag_name":"v1","name":null})", "invalid type: null, expected a string"},
        {R"({"tag_name":"v1","body":null})", "invalid type: null, expected a string"},
        {R"({"tag_name":"v1","html_url":null})", "invalid type: null, expected a string"},
        {R"({"tag_name":"v1","assets":null})", "invalid type: null"},
        {R"({"tag_name":"v1","assets":[{}]})", "missing field `name`"},
        {R"({"tag_name":"v1","assets":[{"name":"a"}]})", "missing field `browser_download_url`"},
        {R"({"tag_name":"v1","assets":[{"name":"a","name":"b","browser_download_url":"u"}]})",
         "duplicate field `name`"},
        {R"({"tag_name":"v1","assets":[{"name":"a","browser_download_url":"u","size":-1}]})", "invalid"},
        {R"({"tag_name":"v1","assets":[3]})", "expected struct GitHubAsset"},
        {R"("release")", "expected struct GitHubRelease"},
        {"null", "expected struct GitHubRelease"},
        {R"({"tag_name":"v1"} x)", "trailing characters"},
        {"", ""},
    };
    // The last row has an empty message, and find("") matches at 0 in any text, so for empty input
    // only the failure itself and the position are checked. ASSERT_FALSE leaves the whole test at
    // the first text that parses, because error() is needed right after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = parse_github_release(c.text);
        ASSERT_FALSE(r.has_value());
        EXPECT_NE(r.error().text().find(c.message), std::string::npos) << r.error().text();
        EXPECT_NE(r.error().text().find(" at line "), std::string::npos) << r.error().text();
    }
    // Extra keys anywhere are passed over.
    auto ok = parse_github_release(
        R"({"id":1,"tag_name":"v1","assets":[{"name":"a","browser_download_url":"u","x":{"y":[]}}],"z":null})");
    ASSERT_TRUE(ok.has_value()) << ok.error().text();
    // An asset without `size` reads as 0, so only its name and download URL are required.
    EXPECT_EQ(ok->assets.at(0).size, 0u);
}

// Sets only the tag and the assets; name, body and html_url keep the defaults of GitHubRelease,
// which lets a test see what update_info_for makes of fields the reply left out.
updater::GitHubRelease release(std::string tag, std::vector<updater::GitHubAsset> assets = {}) {
    updater::GitHubRelease r;
    r.tag_name = std::move(tag);
    r.assets = std::move(assets);
    return r;
}

const updater::GitHubAsset archive{"sorvane-win64.zip", "https://github.com/a.zip", 1234};
const updater::GitHubAsset sums{"SHA256SUMS.txt", "https://github.com/sums", 70};

TEST(ReleaseInfo, VersionsAndAssets) {
    struct Case {
        std::string tag;
        std::vector<updater::GitHubAsset> assets;
        std::string latest;
        // True needs two things at once: a tag that parses to a version above 0.3.0-pre, and an
        // asset with the archive's name.
        bool available;
    };
    // "v0.3" counts as 0.3.0 without a label and so is above 0.3.0-pre, while latest_version keeps
    // the short "0.3". "release-7" is no version, so it offers nothing although the archive is
    // there. "v9.0.0" fails with only the checksum list or the ".sig" file: the asset name must
    // match as a whole, though in any letter case.
    const Case cases[] = {
        {"  v1.4.0 ", {archive}, "1.4.0", true},
        {"vV1.4.0", {archive}, "1.4.0", true},
        {"release-7", {archive}, "release-7", false},
        {"v0.3", {archive}, "0.3", true},
        {"0.3.0-pre", {archive}, "0.3.0-pre", false},
        {"0.3.0-alpha", {archive}, "0.3.0-alpha", false},
        {"v9.0.0", {sums}, "9.0.0", false},
        {"v9.0.0", {{"SORVANE-WIN64.ZIP", "https://github.com/caps", 5}}, "9.0.0", true},
        {"v9.0.0", {{"sorvane-win64.zip.sig", "https://github.com/sig", 5}}, "9.0.0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        auto info = update_info_for(release(c.tag, c.assets));
        EXPECT_EQ(info.current_version, "0.3.0-pre");
        // The shown version is the tag without outer blanks and leading v letters: "  v1.4.0 " and
        // "vV1.4.0" both give "1.4.0".
        EXPECT_EQ(info.latest_version, c.latest);
        EXPECT_EQ(info.update_available, c.available);
        EXPECT_EQ(info.source, "GitHub");
    }
}

TEST(ReleaseInfo, ReplyRecord) {
    // Three of the four assets match the archive name when case is ignored. The first in list
    // order wins, even with size 0 against 9 and 1234 in the later ones.
    auto r = release("v1.0.0", {{"other", "https://github.com/o", 1},
                                {"sorvane-win64.zip", "https://github.com/first.zip", 0},
                                {"Sorvane-Win64.zip", "https://github.com/second.zip", 9},
                                archive});
    r.name = "   ";
    auto info = update_info_for(r);
    EXPECT_EQ(info.release_name, "v1.0.0");  // blank name: the tag as received
    // No html_url was set, so the record points to the page of the latest release.
    EXPECT_EQ(info.release_url, "https://github.com/tarnwick/sorvane/releases/latest");
    EXPECT_EQ(info.asset_url, "https://github.com/first.zip");
    EXPECT_EQ(info.asset_size, 0u);  // no size is 0, not null
    // None of the four assets is a checksum list; the empty optional becomes null in the JSON
    // below.
    EXPECT_EQ(info.checksums_url, std::nullopt);
    EXPECT_TRUE(info.update_available);
    // Comparing the dumped text also fixes the key order. That order is not alphabetical, so a
    // plain nlohmann::json, which sorts its keys, could not produce it.
    EXPECT_EQ(updater::update_info_json(info).dump(),
              R"({"currentVersion":"0.3.0-pre","latestVersion":"1.0.0","updateAvailable":true,)"
              R"("releaseName":"v1.0.0","releaseUrl":"https://github.com/tarnwick/sorvane/releases/latest",)"
              R"("notes":"","assetUrl":"https://github.com/first.zip","assetSize":0,"checksumsUrl":null,)"
              R"("source":"GitHub"})");

    // Only a wholly blank name falls back to the tag; " Big one " keeps its outer blanks. A blank
    // html_url has no such fallback and stays as it is.
    auto plain = release(" v2 ");
    plain.name = " Big one ";
    plain.html_url = " ";
    plain.body = "notes\n";
    auto info2 = update_info_for(plain);
    EXPECT_EQ(info2.release_name, " Big one ");
    EXPECT_EQ(info2.release_url, " ");
    EXPECT_EQ(info2.notes, "notes\n");
    auto j = updater::update_info_json(info2);
    // Without an archive both asset fields are null, which keeps "no asset" apart from an asset
    // whose size is 0.
    EXPECT_TRUE(j["assetUrl"].is_null());
    EXPECT_TRUE(j["assetSize"].is_null());
    // Version 2 is newer than 0.3.0-pre, but with no archive to download it is not offered.
    EXPECT_FALSE(j["updateAvailable"].get<bool>());
}

TEST(AllowedUpdateHost, ExactHostsOverHttpsOnly) {
    // Scheme and host are compared exactly and in lower case, and the host must be followed by "/"
    // or the end of the text, so a port, a user name, "?" or "#" there is refused.
    // "github.com.evil.test" would pass a mere prefix test and "evil.test/github.com" a search for
    // the name; neither passes here.
    const std::pair<const char*, bool> cases[] = {
        {"https://github.com/tarnwick/sorvane/releases", true},
        {"https://github.com", true},
        {"https://api.github.com/repos", true},
        {"https://uploads.github.com/x", true},
        {"https://objects.githubusercontent.com/a/b", true},
        {"https://release-assets.githubusercontent.com/a", true},
        {"https://gitlab.com/a", true},
        {"http://github.com/a", false},
        {"HTTPS://github.com/a", false},
        {"https://github.com:443/a", false},
        {"https://GitHub.com/a", false},
        {"https://", false},
        {"https://user@github.com/a", false},
        {"https://github.com?x=1", false},
        {"https://github.com#top", false},
        {"https://github.com.evil.test/a", false},
        {"https://evil.test/github.com", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(is_allowed_update_host(url), allowed) << url;
}

// One server is shared by the tests of this suite, so they must not rely on each other's state:
// requests are cleared before each test, and each test sets its routes before it queries.
class ReleaseQuery : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // evil.test is served as well, so a client that did go there would get an answer and leave
        // a recorded request, not just fail to connect.
        server = new testing_support::HttpsServer({"api.github.com", "objects.githubusercontent.com", "evil.test"});
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override { server->clear_requests(); }
    static updater::UpdaterNetwork network() { return {server->network()}; }
    // A route key is host and path without the scheme, and it has to equal the address that
    // check_for_update asks for.
    static constexpr const char* latest = "api.github.com/repos/tarnwick/sorvane/releases/latest";
    static testing_support::HttpsServer* server;
};
// A static member that is not inline needs this definition outside the class; the constexpr
// `latest` is implicitly inline and needs none.
testing_support::HttpsServer* ReleaseQuery::server = nullptr;

TEST_F(ReleaseQuery, AsksTheServiceWithItsHeaders) {
    // nlohmann::json turns a list of pairs that start with a string into an object. The extra pair
    // of braces around the asset is therefore needed: without it `assets` would be an object, not
    // an array of one.
    json body = {
        {"tag_name", "v0.4.0"},
        {"html_url", "https://github.com/tarnwick/sorvane/releases/tag/v0.4.0"},
        {"assets", {{{"name", "sorvane-win64.zip"}, {"browser_download_url", "https://github.com/z"}, {"size", 42}}}}};
    server->set_routes({{latest, {{"body", body.dump()}}}});
    auto info = updater::check_for_update(network());
    ASSERT_TRUE(info.has_value()) << info.error().text();
    EXPECT_TRUE(info->update_available);
    EXPECT_EQ(info->asset_size, 42u);

    auto requests = server->requests();
    // One check makes one request; the assertion also guards the indexing below.
    ASSERT_EQ(requests.size(), 1u);
    // The launcher's own version is part of the header, so this text changes with every version
    // bump, as do the other expectations that spell out 0.3.0-pre.
    EXPECT_EQ(requests[0]["headers"]["User-Agent"], "SORVANE-Launcher/0.3.0-pre");
    EXPECT_EQ(requests[0]["headers"]["X-GitHub-Api-Version"], "2022-11-28");
}

TEST_F(ReleaseQuery, Failures) {
    const std::string elsewhere = "https://evil.test/latest";
    struct Case {
        const char* what;
        json route;
        // Only the beginning is compared, since the parser or the transport adds its own details
        // after it. The prefix tells which stage failed: sending, status, reading the body or
        // parsing. A 204 passes the status check and fails in the parser for want of a body.
        std::string text_begins;
    };
    // clang-format off
    const Case cases[] = {
        {"not found", {{"status", 404}, {"body", "nope"}}, "GitHub returned HTTP 404 Not Found"},
        {"odd status", {{"status", 299 + 300}}, "GitHub returned HTTP 599 <unknown status code>"},
        {"no content", {{"status", 204}}, "Parsing the GitHub release metadata: "},
        {"not json", {{"body", "<html>"}}, "Parsing the GitHub release metadata: "},
        {"twice", {{"body", R"({"tag_name":"1","tag_name":"2"})"}},
         "Parsing the GitHub release metadata: duplicate field `tag_name` at line 1"},
        {"redirect away", {{"status", 302}, {"location", elsewhere}}, "Checking GitHub for SORVANE updates: "},
        {"redirect to http", {{"status", 302}, {"location", "http://objects.githubusercontent.com/a"}},
         "Checking GitHub for SORVANE updates: "},
        {"cut body", {{"body", std::string(5000, ' ')}, {"close_after", 100}}, "Reading the GitHub release response: "},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The page at evil.test holds a valid release, so following the redirect would yield a
        // value and trip the assertion below. The redirect to http names an allowed host and is
        // refused for its scheme alone.
        server->set_routes({{latest, c.route}, {"evil.test/latest", {{"body", R"({"tag_name":"9"})"}}}});
        auto info = updater::check_for_update(network());
        ASSERT_FALSE(info.has_value());
        EXPECT_EQ(info.error().text().substr(0, c.text_begins.size()), c.text_begins) << info.error().text();
    }
    // The 404 is the whole message; the refused redirect was never requested.
    server->set_routes({{latest, {{"status", 404}}}});
    // A chain of one entry means that no outer context was wrapped around the status message.
    EXPECT_EQ(updater::check_for_update(network()).error().chain.size(), 1u);
    // clear_requests last ran in SetUp, so this loop looks at the requests of the table's cases
    // too.
    for (const auto& r : server->requests()) EXPECT_NE(r["host"], "evil.test");
}

TEST_F(ReleaseQuery, FollowsARedirectToAnAssetHost) {
    server->set_routes({{latest, {{"status", 301}, {"location", "https://objects.githubusercontent.com/moved"}}},
                        {"objects.githubusercontent.com/moved", {{"body", R"({"tag_name":"v0.3.0-pre"})"}}}});
    // The first route has no body, so a parsed release can only come from the redirect's target.
    // Its tag equals the launcher's version, hence no update.
    auto info = updater::check_for_update(network());
    ASSERT_TRUE(info.has_value()) << info.error().text();
    EXPECT_FALSE(info->update_available);
}

}  // namespace
