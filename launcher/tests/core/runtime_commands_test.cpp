// The package commands through the real launcher-host, with the built-in catalog's download locations sent
// to the loopback server.

#include <gtest/gtest.h>

#include "host_session.hpp"
#include "platform/fs.hpp"
#include "platform/sha256.hpp"
#include "runtimes/catalog.hpp"
#include "testing/https_server.hpp"
#include "testing/zip_fixture.hpp"

namespace {

using core_tests::error_of;
using core_tests::HostSession;
using core_tests::Value;
using nlohmann::json;

// The id must name a package of the built-in catalog; there is no answer for an unknown one.
const runtimes::RuntimePackage& package(const std::string& id) {
    return *runtimes::find_runtime_package(*runtimes::builtin_catalog(), id).value();
}

// "https://host/path" -> "host/path", the server's route key.
std::string route_of(const std::string& url) { return url.substr(std::string("https://").size()); }

// Gives null when no entry has the id, so a comparison with an expected status then fails instead
// of matching by chance.
Value status_of(const Value& list, const std::string& id) {
    for (const auto& s : list)
        if (s["id"] == id) return s;
    return Value();
}

// Joins a host session to a local HTTPS server that answers for the listed download hosts. A test
// usually replaces the digests, then sets the routes, and only then calls the host, which gets all
// of this through its environment.
class HostPackages : public ::testing::Test {
protected:
    HostPackages()
        : server({"raw.githubusercontent.com", "github.com", "objects.githubusercontent.com", "api.nuget.org"}) {
        // Packages are installed beside this file, which is why the tests look for results under
        // game/.
        keln_exe = host.dir().write("game/sorvane.exe", "runtime");
        // Without the server's certificate authority the host would have no reason to accept its
        // certificates; the second variable sends connections for the real host names to the local
        // port.
        host.env["SORVANE_TEST_CA_FILE"] = server.ca_file();
        host.env["SORVANE_TEST_CONNECT_TO"] = server.connect_to_text();
    }
    // The built-in digest file with the given packages' digests replaced by those of their test contents.
    void use_test_digests(const std::vector<std::string>& ids,
                          const std::map<std::string, std::string>& archives = {}) {
        // Works on a copy, so the catalog that other tests read keeps its own digests.
        runtimes::Catalog catalog = *runtimes::builtin_catalog();
        for (auto& p : catalog.packages) {
            if (std::find(ids.begin(), ids.end(), p.id) == ids.end()) continue;
            // Sets the convention for test contents: a file holds "test " followed by its name, so
            // nvngx_dlss.dll must be served as "test nvngx_dlss.dll" to be verified.
            for (auto& f : p.files) f.sha256 = platform::sha256_hex("test " + f.name);
            // An archive digest is replaced only if the catalog has one for that package and the
            // test supplies a new one; otherwise the entry stays as it is.
            if (auto* a = std::get_if<runtimes::ArchiveSource>(&p.source); a && a->sha256 && archives.count(p.id))
                a->sha256 = archives.at(p.id);
        }
        // The host is given the path of the written file, so this must run before the host is
        // started.
        host.env["SORVANE_TEST_CATALOG_DIGESTS"] = host.dir().write("digests.txt", runtimes::digests_text(catalog));
    }

    testing_support::HttpsServer server;
    HostSession host;
    std::string keln_exe;
};

TEST_F(HostPackages, ADirectPackageInstallsWithItsProgressEvents) {
    use_test_digests({"dlss"});
    const auto& dlss = std::get<runtimes::DirectSource>(package("dlss").source);
    server.set_routes({{route_of(dlss.base_url + "/nvngx_dlss.dll"), {{"body", "test nvngx_dlss.dll"}}}});

    auto run = host.run({{"install_runtimes", {{"kelnExe", keln_exe}, {"id", "dlss"}}}});
    auto reply = run.reply(1);
    ASSERT_TRUE(reply.contains("ok")) << reply.dump();
    // The reply lists the whole catalog, not only the installed package, so the untouched dlss-rr
    // can be checked as Missing.
    EXPECT_EQ(reply["ok"].size(), 9u);
    EXPECT_EQ(status_of(reply["ok"], "dlss")["status"], "Verified");
    EXPECT_EQ(status_of(reply["ok"], "dlss-rr")["status"], "Missing");
    EXPECT_EQ(host.dir().read("game/dlss/nvngx_dlss.dll"), "test nvngx_dlss.dll");

    std::vector<std::string> events;
    for (const auto& e : run.events()) {
        ASSERT_EQ(e["event"], "runtime-progress");
        events.push_back(e["payload"].dump());
    }
    // The total of 19 is the length of the body: 5 characters for "test " and 14 for the file
    // name. The last step has no size to measure, so its total is null.
    EXPECT_EQ(events, (std::vector<std::string>{
                          R"({"id":"dlss","message":"nvngx_dlss.dll","bytes":0,"total":19})",
                          R"({"id":"dlss","message":"nvngx_dlss.dll","bytes":19,"total":19})",
                          R"({"id":"dlss","message":"Installing verified files","bytes":0,"total":null})",
                      }));
    auto requests = server.requests();
    // One file means one download; the other packages in the reply were judged without asking the
    // server.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["headers"]["User-Agent"], "KELN Launcher/0.1");
}

TEST_F(HostPackages, AnArchivePackageFollowsTheReleaseRedirect) {
    std::string zip = host.dir().at("xess.zip");
    json members = json::array();
    // Members are stored under their path in the archive, while the contents follow the plain file
    // name, as the digests expect.
    for (const auto& f : package("xess").files)
        members.push_back({{"name", f.archive_path}, {"data", "test " + f.name}});
    testing_support::make_zip(zip, members);
    // The digest is taken from the finished zip, so the archive has to be built before this call.
    use_test_digests({"xess"}, {{"xess", platform::sha256_hex(platform::read_file(zip).value())}});
    const auto& source = std::get<runtimes::ArchiveSource>(package("xess").source);
    // The catalog's address answers only with a redirect and the zip is served at the second
    // address, so the install can succeed only by following it.
    server.set_routes(
        {{route_of(source.url), {{"status", 302}, {"location", "https://objects.githubusercontent.com/a/1"}}},
         {"objects.githubusercontent.com/a/1", {{"body_file", zip}}}});

    auto reply = host.call("install_runtimes", {{"kelnExe", keln_exe}, {"id", "xess"}});
    ASSERT_TRUE(reply.contains("ok")) << reply.dump();
    EXPECT_EQ(status_of(reply["ok"], "xess")["status"], "Verified");
    EXPECT_EQ(host.dir().read("game/xess/libxess_fg.dll"), "test libxess_fg.dll");
}

// Leaves the digests as they are built in. A file without a known digest must be refused, not
// accepted unchecked.
TEST_F(HostPackages, TheBuiltInDigestsFailClosed) {
    const auto& dlss = std::get<runtimes::DirectSource>(package("dlss").source);
    server.set_routes({{route_of(dlss.base_url + "/nvngx_dlss.dll"), {{"body", "some download"}}}});
    auto reply = host.call("install_runtimes", {{"kelnExe", keln_exe}, {"id", "dlss"}});
    EXPECT_EQ(error_of(reply), "SHA-256 mismatch for nvngx_dlss.dll. Expected unknown, received " +
                                   platform::sha256_hex("some download"));
    // The folder has been made but must hold nothing, not even a partial download, after the
    // mismatch.
    EXPECT_EQ(platform::list_folder(host.dir().at("game/dlss")).value().size(), 0u);

    std::string picked = host.dir().write("picked/SDL3.dll", "a file");
    auto import = host.call("import_runtime", {{"kelnExe", keln_exe}, {"id", "sdl"}, {"files", {picked}}});
    // A picked file that matches no digest is next tried as an archive, so the message names both
    // failures.
    EXPECT_EQ(error_of(import),
              "SDL3.dll is not a verified file or archive for SDL3 3.4.20: Opening the runtime archive: Not a zip "
              "archive");
}

TEST_F(HostPackages, StatusImportAndArgumentErrors) {
    use_test_digests({"sdl"});
    std::string picked = host.dir().write("picked/SDL3.dll", "test SDL3.dll");
    // All six requests go through one session, and a refused one must not stop those after it.
    // Replies are numbered from 1 in the order of this list.
    auto run = host.run({
        {"import_runtime", {{"kelnExe", keln_exe}, {"id", "sdl"}, {"files", {picked}}}},
        {"runtime_status", {{"kelnExe", "relative.exe"}}},
        {"import_runtime", {{"kelnExe", keln_exe}, {"id", "sdl"}}},
        {"import_runtime", {{"kelnExe", keln_exe}, {"id", "sdl"}, {"files", "x"}}},
        {"install_runtimes", {{"kelnExe", keln_exe}, {"id", 3}}},
        {"runtime_status", Value::object()},
    });
    auto imported = run.reply(1);
    ASSERT_TRUE(imported.contains("ok")) << imported.dump();
    // One file of the package may be imported alone; it is installed, and the licence text is
    // still reported as missing.
    EXPECT_EQ(status_of(imported["ok"], "sdl")["missing"], json({"LICENSE.txt"}));
    EXPECT_EQ(host.dir().read("game/SDL3.dll"), "test SDL3.dll");
    const auto statuses = run.reply(2);  // kept: a loop over a temporary's member would read freed memory
    // A relative program path is no error for this command; it simply finds nothing installed.
    for (const auto& s : statuses["ok"]) EXPECT_EQ(s["status"], "Missing");
    EXPECT_EQ(error_of(run.reply(3)),
              "invalid args `files` for command `import_runtime`: command import_runtime missing required key files");
    EXPECT_EQ(error_of(run.reply(4)),
              "invalid args `files` for command `import_runtime`: invalid type: string \"x\", expected a sequence");
    EXPECT_EQ(error_of(run.reply(5)),
              "invalid args `id` for command `install_runtimes`: invalid type: integer `3`, expected a string");
    EXPECT_EQ(
        error_of(run.reply(6)),
        "invalid args `kelnExe` for command `runtime_status`: command runtime_status missing required key kelnExe");
    // Importing, reading the status and refusing bad arguments all have to work without a
    // download.
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
