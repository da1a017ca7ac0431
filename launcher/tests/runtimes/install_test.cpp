// One package's download and installation against the loopback server.
#include <gtest/gtest.h>

#include "common/text.hpp"
#include "package_fixture.hpp"
#include "platform/path.hpp"
#include "runtimes/install.hpp"

namespace runtimes_tests {
namespace {

using runtimes::install_runtime_package;
using runtimes::kDownloadCap;

// Adds nothing to the fixture; it only gives these tests their own suite name.
class Install : public PackageTest {};

TEST_F(Install, ADirectPackageFetchesOnlyTheListedFiles) {
    json routes;
    serve_direct(routes, "a.dll");
    serve_direct(routes, "b.dll");
    server().set_routes(routes);
    auto package = direct_package();
    dir.write("game/direct/b.dll", content("b.dll"));

    // The last two arguments are the missing and the differing file names, worked out by the
    // caller. For a direct package they alone decide what is downloaded, so b.dll is left as it
    // is.
    ASSERT_TRUE(install_runtime_package(events.sink(), client(), runtime_folder, package, {"a.dll"}, {}));
    EXPECT_EQ(requested_paths(), std::vector<std::string>{"pkg.test/direct/a.dll"});
    EXPECT_EQ(dir.read("game/direct/a.dll"), content("a.dll"));
    EXPECT_EQ(tree(dir.at("game/direct")), (std::vector<std::string>{"a.dll", "b.dll"}));
    // The two a.dll messages are the events at the start and at the end of its download. The stage
    // event follows once the files are ready to be moved into place.
    EXPECT_EQ(events.messages(), (std::vector<std::string>{"a.dll", "a.dll", "Installing verified files"}));

    // Nothing listed: nothing fetched, only the stage event.
    server().clear_requests();
    // A separate recorder keeps the events of the first call out of this check.
    Events quiet;
    ASSERT_TRUE(install_runtime_package(quiet.sink(), client(), runtime_folder, package, {}, {}));
    EXPECT_TRUE(requested_paths().empty());
    EXPECT_EQ(quiet.messages(), std::vector<std::string>{"Installing verified files"});
}

TEST_F(Install, ProgressEventsOfOneDownload) {
    json routes;
    routes["pkg.test/direct/a.dll"] = {{"body", content("a.dll")}};
    // A body that arrives in four pieces 150 ms apart, without a length.
    routes["pkg.test/direct/b.dll"] = {{"body_repeat", {98, 4 * 65536}}, {"piece_delay", 0.15}, {"length", "none"}};
    server().set_routes(routes);
    auto package = direct_package();
    // a.dll is served with a length and b.dll without one, so a single call shows both forms of
    // progress.
    auto r = install_runtime_package(events.sink(), client(), runtime_folder, package, {"a.dll", "b.dll"}, {});
    ASSERT_FALSE(r);  // b.dll's contents are not the catalog's

    auto list = events.list();
    // Two events for a.dll and at least a start and an end for b.dll. The indexing below relies on
    // this, so the test must stop here if there are fewer.
    ASSERT_GE(list.size(), 4u);
    // a.dll: {0, length} at the start and {length, length} at the end.
    const auto a_size = content("a.dll").size();
    EXPECT_EQ(list[0].message, "a.dll");
    EXPECT_EQ(list[0].bytes, 0u);
    EXPECT_EQ(list[0].total, a_size);
    EXPECT_EQ(list[1].bytes, a_size);
    EXPECT_EQ(list[1].total, a_size);
    // b.dll: total null throughout, bytes growing to the whole body, at least one event in between.
    std::vector<runtimes::RuntimeProgress> b(list.begin() + 2, list.end());
    EXPECT_EQ(b.front().bytes, 0u);
    EXPECT_EQ(b.back().bytes, 4u * 65536u);
    // The start, the end and at least one more. The pauses between the pieces leave time for an
    // event in the middle, and the exact number depends on timing.
    EXPECT_GE(b.size(), 3u);
    for (std::size_t i = 0; i < b.size(); ++i) {
        EXPECT_EQ(b[i].id, "direct");
        EXPECT_EQ(b[i].message, "b.dll");
        EXPECT_EQ(b[i].total, std::nullopt);
        if (i > 0) {
            // Equal values are allowed, since two events may report the same number of bytes.
            EXPECT_GE(b[i].bytes, b[i - 1].bytes);
        }
    }
    // An unknown total is written as null and the key is not left out. The byte count is 4 * 65536
    // = 262144.
    EXPECT_EQ(runtimes::progress_json(b.back()).dump(),
              R"({"id":"direct","message":"b.dll","bytes":262144,"total":null})");
}

TEST_F(Install, RequestFailuresNameTheDownload) {
    auto direct = direct_package("dlss", "dlss", {"nvngx_dlss.dll"});
    auto archive = archive_package("xess", "xess", {{"libxess.dll", "bin/libxess.dll"}}, std::nullopt, "xess.zip");
    json routes;
    routes["pkg.test/xess.zip"] = {{"status", 503}};
    server().set_routes(routes);

    // No route exists for this file, so the server answers 404. A direct download is named after
    // its file, while an archive is called "official archive".
    auto r = install_runtime_package(events.sink(), client(), runtime_folder, direct, {"nvngx_dlss.dll"}, {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(),
              "Downloading nvngx_dlss.dll: HTTP status 404 Not Found for https://pkg.test/direct/nvngx_dlss.dll");
    auto a = install_runtime_package(events.sink(), client(), runtime_folder, archive, {}, {});
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error().text(),
              "Downloading official archive: HTTP status 503 Service Unavailable for https://pkg.test/xess.zip");
    // The first progress event comes only after a successful status, so a refused request reports
    // none.
    EXPECT_TRUE(events.list().empty());
    // The package folders were made and stay, empty.
    EXPECT_EQ(tree(runtime_folder), (std::vector<std::string>{"dlss/", "sorvane.exe", "xess/"}));
}

// Three ways to meet the cap: a length equal to it, a length one byte over it, and no length with
// a body one byte too long. The first error text shows the numbers: "short" has 5 bytes and
// 536870907 remain, so the cap is 536870912 bytes.
TEST_F(Install, DownloadSizeCapsBeforeAnyFileAndWhileStreaming) {
    auto package = direct_package("d", "d", {"a.dll"});
    json routes;
    server().set_routes(routes);
    struct Case {
        json route;
        std::string error;
    };
    const Case cases[] = {
        // Announced exactly at the cap: accepted (the short body then breaks the transfer).
        {{{"body", "short"}, {"length", kDownloadCap}},
         "Reading the response from https://pkg.test/direct/a.dll failed: transfer closed with 536870907 bytes "
         "remaining to read"},
        {{{"body", "short"}, {"length", kDownloadCap + 1}}, "a.dll exceeds the download size limit"},
        {{{"body_repeat", {97, kDownloadCap + 1}}, {"length", "none"}}, "a.dll exceeds the download size limit"},
    };
    for (const auto& c : cases) {
        // The package has only a.dll, so each case replaces the same route and sends it to the
        // server again.
        routes["pkg.test/direct/a.dll"] = c.route;
        server().set_routes(routes);
        Events seen;
        auto r = install_runtime_package(seen.sink(), client(), runtime_folder, package, {"a.dll"}, {});
        ASSERT_FALSE(r) << c.error;
        EXPECT_EQ(r.error().text(), c.error);
        EXPECT_TRUE(no_temp_files(runtime_folder)) << c.error;
        // An announced length over the cap is refused before any event is sent. The case without a
        // length has the string "none" here, so it does not match the number.
        if (c.route.contains("length") && c.route["length"] == kDownloadCap + 1) {
            EXPECT_TRUE(seen.list().empty());
        }
        // Even when the body runs past the cap, no event reports more bytes than the cap allows.
        for (const auto& e : seen.list()) EXPECT_LE(e.bytes, kDownloadCap);
    }
}

TEST_F(Install, AFileOverThePerFileCapIsDownloadedThenRefused) {
    auto package = direct_package("d", "d", {"big.dll"});
    json routes;
    // One byte over the limit for a single file but still under the download cap, so only the
    // later size check can refuse it.
    routes["pkg.test/direct/big.dll"] = {{"body_repeat", {97, runtimes::kPerFileCap + 1}}};
    server().set_routes(routes);
    auto r = install_runtime_package(events.sink(), client(), runtime_folder, package, {"big.dll"}, {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "big.dll exceeds the file size limit");
    EXPECT_EQ(events.list().back().bytes, runtimes::kPerFileCap + 1);  // the download itself completed
    // The folder stays empty: the oversized file was neither placed nor left behind as a temporary
    // file.
    EXPECT_EQ(tree(dir.at("game/d")), std::vector<std::string>{});
}

TEST_F(Install, AnArchiveIsCheckedWholeThenEveryFileIsTakenFromIt) {
    // Each pair is the installed name, then the name inside the archive. write_archive below takes
    // its pairs the other way round, with the archive name first and then the key of the content.
    std::vector<std::pair<std::string, std::string>> files = {
        {"dlssg_sm86.dll", "version.dll"},
        {"dlssg_sm86/rr/rr_kernels.dll", "dlssg_sm86/rr/rr_kernels.dll"},
        {"NOTICES.txt", "NOTICES.txt"}};
    std::string zip = write_archive("int8.zip", {{"version.dll", "dlssg_sm86.dll"},
                                                 {"dlssg_sm86/rr/rr_kernels.dll", "dlssg_sm86/rr/rr_kernels.dll"},
                                                 {"NOTICES.txt", "NOTICES.txt"},
                                                 {"docs/readme.md", "readme"}});
    std::string archive_digest = platform::sha256_hex(platform::read_file(zip).value());
    json routes;
    // The catalog address answers with a redirect to another host, so the download must follow it
    // to get the archive.
    routes["pkg.test/int8.zip"] = {{"status", 302}, {"location", "https://cdn.test/assets/int8.zip"}};
    routes["cdn.test/assets/int8.zip"] = {{"body_file", zip}};
    server().set_routes(routes);

    // Installed, with one differing file: every file is taken from the archive again.
    dir.write("game/int8/NOTICES.txt", "edited");
    dir.write("game/int8/dlssg_sm86.dll", content("dlssg_sm86.dll"));
    // The digest is given in capitals while the computed one is in lower case, so the comparison
    // must ignore case.
    auto package = archive_package("int8", "int8", files, common::ascii_upper(archive_digest), "int8.zip");
    // Only NOTICES.txt is listed as differing, yet rr_kernels.dll, which was not on disk, appears
    // too. An archive package ignores the two lists and places all of its files. docs/readme.md is
    // not in the catalog entry, so it stays out.
    ASSERT_TRUE(install_runtime_package(events.sink(), client(), runtime_folder, package, {}, {"NOTICES.txt"}));
    EXPECT_EQ(tree(dir.at("game/int8")), (std::vector<std::string>{"NOTICES.txt", "dlssg_sm86.dll", "dlssg_sm86/",
                                                                   "dlssg_sm86/rr/", "dlssg_sm86/rr/rr_kernels.dll"}));
    EXPECT_EQ(dir.read("game/int8/NOTICES.txt"), content("NOTICES.txt"));
    EXPECT_EQ(dir.read("game/int8/dlssg_sm86.dll"), content("dlssg_sm86.dll"));
    auto messages = events.messages();
    ASSERT_GE(messages.size(), 4u);
    EXPECT_EQ(messages.front(), "Downloading official archive");
    // Only the ends of the list are fixed. The number of download events between them can vary.
    EXPECT_EQ(std::vector<std::string>(messages.end() - 2, messages.end()),
              (std::vector<std::string>{"Verifying archive files", "Installing verified files"}));

    // A different archive digest: nothing changes.
    dir.write("game/int8/NOTICES.txt", "edited");
    std::string other(64, 'B');
    package = archive_package("int8", "int8", files, other, "int8.zip");
    auto r = install_runtime_package(events.sink(), client(), runtime_folder, package, {}, {"NOTICES.txt"});
    ASSERT_FALSE(r);
    // The expected digest is shown as the catalog spells it, here in capitals, and the received
    // one as it was computed.
    EXPECT_EQ(r.error().text(),
              "SHA-256 mismatch for the runtime archive. Expected " + other + ", received " + archive_digest);
    EXPECT_EQ(dir.read("game/int8/NOTICES.txt"), "edited");
    EXPECT_TRUE(no_temp_files(runtime_folder));
}

TEST_F(Install, ArchiveFailuresLeaveTheInstalledFilesAndNoTemporaryFile) {
    std::vector<std::pair<std::string, std::string>> files = {{"a.dll", "bin/a.dll"}, {"b.dll", "bin/b.dll"}};
    json routes;
    routes["pkg.test/junk.zip"] = {{"body", "this is no archive"}};
    std::string damaged = dir.at("archives/damaged.zip");
    (void)platform::create_folders(dir.at("archives"));
    // bin/a.dll is intact and comes first, and only bin/b.dll has a wrong checksum. The failure
    // therefore comes after one good file has been read.
    testing_support::make_zip(damaged,
                              json::array({{{"name", "bin/a.dll"}, {"data", content("a.dll")}},
                                           {{"name", "bin/b.dll"}, {"data", content("b.dll")}, {"damage", "crc"}}}));
    routes["pkg.test/damaged.zip"] = {{"body_file", damaged}};
    server().set_routes(routes);
    dir.write("game/pkg/a.dll", "old a");

    struct Case {
        std::string zip;
        std::string error;
    };
    const Case cases[] = {
        {"junk.zip", "Opening the runtime archive: Not a zip archive"},
        {"damaged.zip", "The archive member bin/b.dll is damaged (CRC error)"},
    };
    for (const auto& c : cases) {
        // Without an archive digest the bad bytes are not caught by the check of the whole file,
        // so the zip reader itself has to report them.
        auto package = archive_package("pkg", "pkg", files, std::nullopt, c.zip);
        auto r = install_runtime_package(events.sink(), client(), runtime_folder, package, {"b.dll"}, {"a.dll"});
        ASSERT_FALSE(r) << c.zip;
        EXPECT_EQ(r.error().text(), c.error);
        // The good a.dll from the damaged archive did not replace the old one, and neither b.dll
        // nor a temporary file was added.
        EXPECT_EQ(tree(dir.at("game/pkg")), std::vector<std::string>{"a.dll"}) << c.zip;
        EXPECT_EQ(dir.read("game/pkg/a.dll"), "old a");
    }
}

TEST_F(Install, ACommitThatFailsPartWayKeepsWhatMovedAndDeletesTheRest) {
    std::vector<std::string> names = {"f1.dll", "f2.dll", "f3.dll", "f4.dll", "f5.dll", "f6.dll"};
    json routes;
    for (const auto& n : names) serve_direct(routes, n);
    server().set_routes(routes);
    for (const auto& n : names) dir.write("game/six/" + n, "old");
    // The third target is a folder that holds a file: no file can be moved over it.
    (void)platform::remove_file(dir.at("game/six/f3.dll"));
    // Writing this file creates a folder named f3.dll, which is why the plain file of that name
    // had to go first.
    dir.write("game/six/f3.dll/in-use", "x");

    auto package = direct_package("six", "six", names);
    // All six downloads succeed and pass their digests. The files are then moved one by one in
    // list order, so f1.dll and f2.dll are in place when f3.dll fails.
    auto r = install_runtime_package(events.sink(), client(), runtime_folder, package, names, {});
    ASSERT_FALSE(r);
    // The system's own refusal to move a file over a folder.
#ifdef _WIN32
    const std::string refused = "Access denied (os error 5)";
#else
    const std::string refused = "Is a directory (os error 21)";
#endif
    EXPECT_EQ(r.error().text(), "Installing " + platform::join(dir.path(), "game", "six", "f3.dll") +
                                    ": failed to persist temporary file: " + refused);
    // The moves already made are not undone, so the folder ends up with new and old files side by
    // side.
    EXPECT_EQ(dir.read("game/six/f1.dll"), content("f1.dll"));
    EXPECT_EQ(dir.read("game/six/f2.dll"), content("f2.dll"));
    for (const char* n : {"f4.dll", "f5.dll", "f6.dll"}) EXPECT_EQ(dir.read(std::string("game/six/") + n), "old");
    // The downloaded copies of f3.dll to f6.dll were still temporary files when the move failed,
    // and they are gone as well.
    EXPECT_TRUE(no_temp_files(runtime_folder));
}

}  // namespace
}  // namespace runtimes_tests
