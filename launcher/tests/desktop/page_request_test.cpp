// The page scheme's answers: every embedded page file with its content type and the policy; no file for
// any other path.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "desktop/app_description.hpp"
#include "desktop/content_policy.hpp"
#include "desktop/page_request.hpp"

namespace {

std::string header(const desktop::PageResponse& r, const std::string& name) {
    for (const auto& [k, v] : r.headers)
        if (k == name) return v;
    return "";
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(PageRequest, EveryPageFileIsServedWithItsTypeAndThePolicy) {
    struct Case {
        const char* path;
        const char* type;
    };
    const Case cases[] = {
        {"/index.html", "text/html"},
        {"/assets/index-BF5EbH_j.js", "text/javascript"},
        {"/assets/index-C9IqM2Sl.css", "text/css"},
        {"/assets/sorvane-logo-BfIDPqDj.png", "image/png"},
        {"/assets/hero-banner-ClGh-52a.jpg", "image/jpeg"},
        {"/assets/archivo-latin-DY7AcnAa.woff2", "font/woff2"},
        {"/assets/archivo-italic-latin-BuvkOFDm.woff2", "font/woff2"},
        {"/assets/yellowtail-latin-BfFX3xIh.woff2", "font/woff2"},
    };
    ASSERT_EQ(std::size(cases), std::size(desktop::kRequiredPageFiles));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto r = desktop::serve_page_file(c.path, desktop::embedded_page_files());
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.content_type, c.type);
        EXPECT_EQ(header(r, "Content-Security-Policy"), desktop::kContentSecurityPolicy);
        // The embedded bytes are the assembled page folder's, decompressed.
        EXPECT_EQ(r.body, read_file(std::string(SORVANE_BUILD_DIR) + "/page" + c.path));
    }
}

TEST(PageRequest, OtherPathsGetNoFile) {
    for (const char* path : {"", "/", "/index.htm", "/INDEX.HTML", "/assets/", "/assets/missing.js",
                             "/assets/../index.html", "index.html", "/favicon.ico"}) {
        SCOPED_TRACE(path);
        const auto r = desktop::serve_page_file(path, desktop::embedded_page_files());
        EXPECT_EQ(r.status, 404);
        EXPECT_TRUE(r.body.empty());
        EXPECT_EQ(header(r, "Content-Security-Policy"), desktop::kContentSecurityPolicy);
    }
}

TEST(PageRequest, ContentTypesByExtension) {
    EXPECT_EQ(desktop::content_type_for("/a/b.svg"), "image/svg+xml");
    EXPECT_EQ(desktop::content_type_for("/a.b/file"), "application/octet-stream");
    EXPECT_EQ(desktop::content_type_for("/file.unknown"), "application/octet-stream");
    EXPECT_EQ(desktop::content_type_for("/x.JS"), "application/octet-stream");
}

TEST(PageRequest, PolicyAllowsOnlyThePageItself) {
    const std::string_view csp = desktop::kContentSecurityPolicy;
    EXPECT_TRUE(csp.starts_with("default-src 'self'; style-src 'self' 'unsafe-inline'; connect-src "));
    EXPECT_EQ(csp.find("http"), std::string_view::npos);
    EXPECT_EQ(csp.find('*'), std::string_view::npos);
}

TEST(PageRequest, OnlyThePageDocumentAndItsOriginCount) {
    struct Case {
        const char* uri;
        bool document;  // may be shown in the window
        bool origin;    // of the page's own origin
    };
    const Case cases[] = {
        {"sorvane://app/index.html", true, true},
        {"sorvane://app/index.html#/settings", true, true},
        {"sorvane://app/index.html?x=1", true, true},
        {"sorvane://app/index.html.evil", false, true},
        {"sorvane://app/assets/index-BF5EbH_j.js", false, true},
        {"sorvane://app/", false, true},
        {"sorvane://app", false, false},
        {"sorvane://app.evil/index.html", false, false},
        {"sorvane://apps/index.html", false, false},
        {"https://app/index.html", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(desktop::is_page_document(c.uri), c.document);
        EXPECT_EQ(desktop::from_page_origin(c.uri), c.origin);
    }
}

TEST(PageRequest, ADamagedFileIsNotServed) {
    const unsigned char junk[] = {1, 2, 3, 4, 5};
    const desktop::EmbeddedFile files[] = {{"/index.html", junk, sizeof junk, 10}};
    EXPECT_EQ(desktop::serve_page_file("/index.html", files).status, 404);
}

TEST(AppDescription, HoldsTheWindowRecordAndEveryPageFile) {
    auto d = desktop::build_app_description();
    ASSERT_TRUE(d) << d.error().text();
    ASSERT_EQ(d->windows.size(), 1u);
    const auto& w = d->windows.front();
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.width, 1120);
    EXPECT_EQ(w.height, 740);
    EXPECT_EQ(w.min_width, 860);
    EXPECT_EQ(w.min_height, 580);
    EXPECT_FALSE(w.decorations);
    EXPECT_FALSE(w.create_at_start);
    EXPECT_EQ(w.background, "#07142b");
    EXPECT_EQ(d->identifier, "app.sorvane.launcher");
    EXPECT_EQ(d->icons.size(), 6u);
}

}  // namespace
