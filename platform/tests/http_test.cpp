// The HTTP client against the loopback HTTPS server.
#include <gtest/gtest.h>

#include <vector>

#include <fmt/format.h>

#include "../src/http_client.hpp"
#include "platform/http.hpp"
#include "testing/https_server.hpp"

namespace {

using nlohmann::json;
using platform::http::Client;
using platform::http::ClientOptions;

class Http : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new testing_support::HttpsServer({"pkg.test", "mirror.test"}); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override { server->clear_requests(); }

    static Client client(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        ClientOptions o;
        o.user_agent = "Test Agent/1.0";
        o.request_timeout = timeout;
        o.allow_target = platform::http::require_https;
        o.test_network = server->network();
        return Client::create(std::move(o)).value();
    }

    static common::Result<std::string> body(platform::http::Response& r) {
        std::string out;
        std::vector<char> buf(131072);
        for (;;) {
            auto n = r.read(buf);
            if (!n) return std::unexpected(n.error());
            if (*n == 0) return out;
            out.append(buf.data(), *n);
        }
    }

    static testing_support::HttpsServer* server;
};

testing_support::HttpsServer* Http::server = nullptr;

TEST_F(Http, StatusesHeadersAndBodies) {
    server->set_routes({{"pkg.test/ok", {{"body", "hello"}}},
                        {"pkg.test/chunked", {{"body", "in pieces"}, {"chunked", true}}},
                        {"pkg.test/nolength", {{"body", "until close"}, {"length", "none"}}},
                        {"pkg.test/gone", {{"status", 410}, {"body", "gone"}}},
                        {"pkg.test/odd", {{"status", 599}}},
                        {"pkg.test/teapot", {{"status", 418}}},
                        {"pkg.test/?q=1", {{"body", "query"}}}});
    struct Case {
        const char* path;
        int status;
        std::optional<std::uint64_t> length;
        std::string body;
        std::string status_error;
    };
    const Case cases[] = {
        {"/ok", 200, 5, "hello", ""},
        {"?q=1", 200, 5, "query", ""},  // a query without a path asks for "/"
        {"/chunked", 200, std::nullopt, "in pieces", ""},
        {"/nolength", 200, std::nullopt, "until close", ""},
        {"/missing", 404, 0, "", "HTTP status 404 Not Found for https://pkg.test/missing"},
        {"/gone", 410, 4, "gone", "HTTP status 410 Gone for https://pkg.test/gone"},
        {"/odd", 599, 0, "", "HTTP status 599 <unknown status code> for https://pkg.test/odd"},
        {"/teapot", 418, 0, "", "HTTP status 418 I'm a teapot for https://pkg.test/teapot"},
    };
    auto c = client();
    for (const auto& k : cases) {
        auto r = c.get(std::string("https://pkg.test") + k.path);
        ASSERT_TRUE(r) << k.path << ": " << r.error().text();
        EXPECT_EQ(r->status(), k.status) << k.path;
        EXPECT_EQ(r->content_length(), k.length) << k.path;
        EXPECT_EQ(body(*r).value(), k.body) << k.path;
        auto e = r->error_for_status();
        EXPECT_EQ(e ? std::string() : e.error().text(), k.status_error) << k.path;
    }
}

TEST_F(Http, SendsTheUserAgentAndHeadersLineByLine) {
    server->set_routes({{"pkg.test/h", {{"body", "x"}}}});
    auto r = client().get("https://pkg.test/h", {{"Accept", "application/json"}, {"X-Probe", "one two"}});
    ASSERT_TRUE(r);
    auto reqs = server->requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0]["headers"]["User-Agent"], "Test Agent/1.0");
    EXPECT_EQ(reqs[0]["headers"]["Accept"], "application/json");
    EXPECT_EQ(reqs[0]["headers"]["X-Probe"], "one two");
}

TEST_F(Http, ShortAndBrokenBodiesAreReadErrors) {
    server->set_routes({{"pkg.test/short", {{"body", "abc"}, {"length", 10}}},
                        {"pkg.test/cut", {{"body_repeat", {65, 400000}}, {"close_after", 200000}}}});
    auto c = client();
    for (const char* p : {"/short", "/cut"}) {
        auto r = c.get(std::string("https://pkg.test") + p).value();
        auto b = body(r);
        ASSERT_FALSE(b) << p;
        EXPECT_TRUE(
            b.error().text().starts_with(std::string("Reading the response from https://pkg.test") + p + " failed: "))
            << b.error().text();
    }
}

TEST_F(Http, RedirectsAreFollowedAndEveryTargetIsChecked) {
    json routes = {{"pkg.test/relative", {{"status", 302}, {"location", "/final"}}},
                   {"pkg.test/other-host", {{"status", 301}, {"location", "https://mirror.test/asset?x=1"}}},
                   {"mirror.test/asset?x=1", {{"body", "mirrored"}}},
                   {"pkg.test/final", {{"body", "final"}}},
                   {"pkg.test/plain", {{"status", 307}, {"location", "http://mirror.test/asset"}}},
                   {"pkg.test/loop", {{"status", 308}, {"location", "/loop"}}}};
    // /hop0 .. /hop10: ten redirects end at /final, eleven are too many.
    for (int i = 0; i <= 10; ++i)
        routes["pkg.test/hop" + std::to_string(i)] = {{"status", 302}, {"location", "/hop" + std::to_string(i + 1)}};
    routes["pkg.test/hop11"] = {{"body", "eleven"}};
    routes["pkg.test/hop10"] = {{"status", 303}, {"location", "/final"}};
    server->set_routes(routes);
    auto c = client();

    auto rel = c.get("https://pkg.test/relative").value();
    EXPECT_EQ(rel.url(), "https://pkg.test/final");
    EXPECT_EQ(body(rel).value(), "final");

    auto other = c.get("https://pkg.test/other-host").value();
    EXPECT_EQ(body(other).value(), "mirrored");
    EXPECT_EQ(server->requests().back()["host"], "mirror.test");

    auto ten = c.get("https://pkg.test/hop1");  // hop1 .. hop10, then final: ten redirects
    ASSERT_TRUE(ten) << ten.error().text();
    EXPECT_EQ(body(*ten).value(), "final");
    auto eleven = c.get("https://pkg.test/hop0");
    ASSERT_FALSE(eleven);
    EXPECT_EQ(eleven.error().text(), "Too many redirects (more than 10) from https://pkg.test/hop0");

    auto loop = c.get("https://pkg.test/loop");
    ASSERT_FALSE(loop);
    EXPECT_EQ(loop.error().text(), "Too many redirects (more than 10) from https://pkg.test/loop");

    server->clear_requests();
    auto plain = c.get("https://pkg.test/plain");
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error().text(), "Refusing to fetch http://mirror.test/asset: only HTTPS locations are allowed");
    EXPECT_EQ(server->requests().size(), 1u);  // the HTTP target was never asked
    auto first = c.get("http://pkg.test/final");
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().text(), "Refusing to fetch http://pkg.test/final: only HTTPS locations are allowed");
}

TEST_F(Http, TheTimeoutBoundsTheHeadAndEachReadAfresh) {
    // The server's delays are far from the timeout on either side, so that a loaded machine, which can hold
    // up the server or the client for a while, cannot tip a case over.
    server->set_routes(
        {{"pkg.test/slow-head", {{"head_delay", 12}, {"body", "late"}}},
         {"pkg.test/stall", {{"body_repeat", {66, 100000}}, {"stall_after", 1000}, {"stall_seconds", 12}}},
         {"pkg.test/drip", {{"body_repeat", {67, 6 * 65536}}, {"piece_delay", 1}}}});
    auto c = client(std::chrono::seconds(4));
    auto head = c.get("https://pkg.test/slow-head");
    ASSERT_FALSE(head);
    EXPECT_EQ(head.error().text(), "No response from https://pkg.test/slow-head within 4 seconds");

    auto stall = c.get("https://pkg.test/stall").value();
    auto b = body(stall);
    ASSERT_FALSE(b);
    EXPECT_EQ(b.error().text(), "The response from https://pkg.test/stall stalled for more than 4 seconds");

    // Six pieces a second apart: longer than the timeout in all, never near it between two reads.
    auto drip = c.get("https://pkg.test/drip").value();
    EXPECT_EQ(body(drip).value().size(), 6u * 65536u);
}

TEST_F(Http, AWholeBodyReadIsOneReadWithinItsLimit) {
    server->set_routes(
        {{"pkg.test/small", {{"body", "whole"}}},
         {"pkg.test/big", {{"body_repeat", {69, 70000}}}},
         {"pkg.test/drip", {{"body_repeat", {68, 12 * 65536}}, {"piece_delay", 0.5}}},
         {"pkg.test/stall", {{"body_repeat", {66, 100000}}, {"stall_after", 1000}, {"stall_seconds", 8}}}});
    auto c = client(std::chrono::seconds(20));
    auto small = c.get("https://pkg.test/small").value();
    EXPECT_EQ(small.read_all(std::chrono::seconds(20)).value(), "whole");

    auto big = c.get("https://pkg.test/big").value();
    auto too_big = big.read_all(std::chrono::seconds(20), 65536);
    ASSERT_FALSE(too_big);
    EXPECT_EQ(too_big.error().text(), "The response from https://pkg.test/big is larger than 65536 bytes");

    // A body that keeps coming, never long between two pieces, and one that stops: both end at the limit.
    for (const char* url : {"https://pkg.test/drip", "https://pkg.test/stall"}) {
        auto slow = c.get(url).value();
        auto text = slow.read_all(std::chrono::milliseconds(1500));
        ASSERT_FALSE(text) << url;
        EXPECT_EQ(text.error().text(), fmt::format("The response from {} did not arrive whole within 1500 ms", url));
    }
}

// A server that takes the connection and never answers the TLS handshake: the connect timeout ends the
// request, as a timeout, long before the request timeout would.
TEST_F(Http, AStalledHandshakeEndsAtTheConnectTimeout) {
    ClientOptions o;
    o.connect_timeout = std::chrono::seconds(4);
    o.request_timeout = std::chrono::seconds(120);
    o.test_network = server->network();
    o.test_network->connect_to = {{"pkg.test", "127.0.0.1:" + std::to_string(server->silent_port())}};
    const auto start = std::chrono::steady_clock::now();
    auto r = Client::create(o).value().get("https://pkg.test/ok");
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Request to https://pkg.test/ok failed: could not connect within 4 seconds");
    EXPECT_LT(waited, std::chrono::seconds(60));
}

TEST_F(Http, CertificatesAreVerified) {
    server->set_routes({{"pkg.test/ok", {{"body", "x"}}}});
    ClientOptions o;
    o.test_network = server->network();
    o.test_network->ca_file.clear();  // the system's authorities do not know the test CA
    auto r = Client::create(o).value().get("https://pkg.test/ok");
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().text().starts_with("Request to https://pkg.test/ok failed: ")) << r.error().text();
    EXPECT_NE(r.error().text().find("certificate"), std::string::npos) << r.error().text();

    ClientOptions wrong_name;
    wrong_name.test_network = server->network();
    wrong_name.test_network->connect_to.emplace_back("other.test", "127.0.0.1:" + std::to_string(server->port()));
    auto w = Client::create(wrong_name).value().get("https://other.test/ok");
    ASSERT_FALSE(w);
    EXPECT_NE(w.error().text().find("other.test"), std::string::npos) << w.error().text();
}

TEST(HttpErrors, LocationsThatCannotBeFetchedNameThemselves) {
    ClientOptions o;
    o.connect_timeout = std::chrono::seconds(10);
    auto c = Client::create(o).value();
    struct Case {
        const char* url;
        std::string error;  // the whole text, or its beginning when it ends in ": "
    };
    const Case cases[] = {
        {"ftp://pkg.test/x", "Unsupported location ftp://pkg.test/x"},
        {"pkg.test/x", "Unsupported location pkg.test/x"},
        {"http://127.0.0.1:1/x", "Request to http://127.0.0.1:1/x failed: "},  // nothing listens on port 1
    };
    for (const auto& k : cases) {
        auto r = c.get(k.url);
        ASSERT_FALSE(r) << k.url;
        if (k.error.ends_with(": ")) EXPECT_TRUE(r.error().text().starts_with(k.error)) << r.error().text();
        else EXPECT_EQ(r.error().text(), k.error);
    }
}

TEST(HttpRedirect, LocationsResolveAgainstTheLocationThatSentThem) {
    struct Case {
        const char* base;
        const char* location;
        const char* resolved;  // nullptr: invalid
    };
    const Case cases[] = {
        {"https://pkg.test/a/b?q=1", "/final", "https://pkg.test/final"},
        {"https://pkg.test/a/b?q=1", "c", "https://pkg.test/a/c"},
        {"https://pkg.test/a/b", "../c/./d?x=2", "https://pkg.test/c/d?x=2"},
        {"https://pkg.test/a/b", "../../../c", "https://pkg.test/c"},
        {"https://pkg.test/a/b?q=1", "?r=2", "https://pkg.test/a/b?r=2"},
        {"https://pkg.test/a/b?q=1", "#part", "https://pkg.test/a/b?q=1#part"},
        {"https://pkg.test:8443", "x", "https://pkg.test:8443/x"},
        {"https://pkg.test/a", "//mirror.test/asset", "https://mirror.test/asset"},
        {"https://pkg.test/a", "https://mirror.test/asset?x=1", "https://mirror.test/asset?x=1"},
        {"https://pkg.test/a", "HTTP://mirror.test", "http://mirror.test/"},
        {"https://pkg.test/a", "/b c", nullptr},
        {"https://pkg.test/a", "/b\r\nX-Injected: 1", nullptr},
        {"https://pkg.test/a", "https:///nohost", nullptr},
    };
    for (const auto& c : cases) {
        auto r = platform::http::detail::resolve_location(c.base, c.location);
        if (c.resolved) {
            ASSERT_TRUE(r) << c.location << ": " << r.error().text();
            EXPECT_EQ(*r, c.resolved) << c.location;
        } else {
            ASSERT_FALSE(r) << c.location << " -> " << *r;
            EXPECT_EQ(r.error().text(), std::string(c.base) + " redirected to an invalid location " + c.location);
        }
    }
}

TEST(HttpStatus, ReasonPhrases) {
    EXPECT_EQ(platform::http::status_line(200), "200 OK");
    EXPECT_EQ(platform::http::status_line(203), "203 Non-Authoritative Information");
    EXPECT_EQ(platform::http::status_line(503), "503 Service Unavailable");
    EXPECT_EQ(platform::http::status_line(299), "299 <unknown status code>");
}

}  // namespace
