// install_update against a loopback server standing in for the release service, with a stand-in for the
// running launcher.
#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/process.hpp"
#include "settings/config_file.hpp"
#include "testing/https_server.hpp"
#include "testing/temp_dir.hpp"
#include "update_fixture.hpp"
#include "updater/install_update.hpp"
#include "updater/update_files.hpp"

namespace {

using nlohmann::json;
using updater_tests::Tree;

// Each pair is a checksum text and the digest expected from it. A line counts when it starts with
// exactly 64 hex digits followed by a name whose last path part is the archive's; letter case,
// leading asterisks, either slash and words after the name make no difference.
TEST(ChecksumFile, FindsTheArchiveEntry) {
    // The result is expected in lower case: upper_d in the text comes back as d.
    const std::string d(64, 'a'), upper_d(64, 'A');
    // 63 + 1 characters make a valid digest different from d, so a case with two lines shows which
    // of them was taken.
    const std::string other = std::string(63, 'b') + "c";
    // An unfit line is skipped and does not end the search: d.substr(1) has 63 digits, so the line
    // after it supplies the result. Where two lines both fit, the first wins. Digests of 63 or 65
    // digits, a "g" among the digits, a missing name or a longer name such as the .sig one give
    // nullopt when no other line fits.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {upper_d + " *sorvane-win64.zip\n", d},
        {upper_d + " **SORVANE-WIN64.ZIP", d},
        {d + "  dist/sorvane-win64.zip\r\n", d},
        {d + "\tdist\\sub\\sorvane-win64.zip", d},
        {d + " sorvane-win64.zip.sig", std::nullopt},
        {d.substr(1) + " sorvane-win64.zip\n" + other + " sorvane-win64.zip", other},
        {d + "a sorvane-win64.zip\n", std::nullopt},
        {std::string(63, 'a') + "g sorvane-win64.zip", std::nullopt},
        {other + " sorvane-win64.zip\n" + d + " sorvane-win64.zip", other},
        {"# comment " + d + " sorvane-win64.zip\n\n   \n  " + other + "  sorvane-win64.zip  extra words\n", other},
        {d, std::nullopt},
        {d + " other.zip\n" + d.substr(2) + "xx sorvane-win64.zip", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(updater::find_archive_digest(text), expected) << text;
}

// Route key in the server's form, host and path without a scheme; serve() puts the release JSON
// under it.
constexpr const char* latest = "api.github.com/repos/tarnwick/sorvane/releases/latest";

class Install : public ::testing::Test {
protected:
    // One server lasts for the whole suite, so what it records must be cleared for each test.
    // evil.test is among its hosts although the updater is expected to refuse it as a source.
    static void SetUpTestSuite() {
        server = new testing_support::HttpsServer(
            {"api.github.com", "github.com", "objects.githubusercontent.com", "evil.test"});
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        // Without this, requests of an earlier test would still be listed and
        // GuardsComeBeforeAnyRequest could not expect an empty list.
        server->clear_requests();
        install = dir.mkdir("install");
        data_dir = dir.mkdir("data");
        exe = platform::join(install, "sorvane-launcher.exe");
        updater_tests::write_tree(install,
                                  {{"sorvane-launcher.exe", "running launcher"}, {"sorvane.exe", "old runtime"}});
        set_archive({{"sorvane.exe", "new runtime"}, {"sorvane-launcher.exe", "new launcher"}, {"docs/a.md", "doc"}});
    }

    // Replaces the served archive. SetUp has already made one under the same name, so a test
    // calling this again must have the old file removed first. The bytes are read back before
    // serve(), which derives the size and the digest from them.
    void set_archive(const Tree& members) {
        archive = dir.at("served.zip");
        (void)platform::remove_file(archive);
        updater_tests::make_update_zip(archive, members);
        archive_bytes = *platform::read_file(archive);
        serve();
    }
    // The release, its checksum file and its archive; `change` edits the routes before they are set.
    void serve(const std::function<void(json&, json&)>& change = {}) {
        // The order of the assets matters to the tests that edit them: index 0 is the archive and
        // index 1 the checksum file. Both JSON values are built anew on each call, so the edits of
        // one case do not reach the next.
        json release = {{"tag_name", "v0.4.0"},
                        {"assets",
                         {{{"name", "sorvane-win64.zip"},
                           {"browser_download_url", "https://objects.githubusercontent.com/sorvane-win64.zip"},
                           {"size", archive_bytes.size()}},
                          {{"name", "SHA256SUMS.txt"}, {"browser_download_url", "https://github.com/sums"}}}}};
        json routes = {{"github.com/sums", {{"body", updater::sha256_hex(archive_bytes) + " *sorvane-win64.zip\n"}}},
                       {"objects.githubusercontent.com/sorvane-win64.zip", {{"body_file", archive}}}};
        // Must run before the release is serialized on the next line, or edits to it would not be
        // served. The edit cannot replace the route of the release itself, which is set
        // afterwards.
        if (change) change(release, routes);
        routes[latest] = {{"body", release.dump()}};
        server->set_routes(routes);
    }

    common::Result<updater::UpdateInfo> run(const std::string& keln_exe, updater_tests::FakeProgram& program) {
        updater::UpdateContext ctx{program, [this](const updater::UpdateProgress& p) {
            events.push_back(p);
        }, data_dir, {server->network(), text_limit}};
        updater::InstallGuards guards{install_lock, [this] { return run_active; }};
        return updater::install_update(guards, ctx, keln_exe);
    }
    common::Result<updater::UpdateInfo> run(const std::string& keln_exe = "") {
        updater_tests::FakeProgram program(exe);
        auto r = run(keln_exe, program);
        started = program.started;
        exits = program.exits;
        return r;
    }
    std::vector<std::string> stages() const {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e.stage);
        return out;
    }
    Tree tree() const { return updater_tests::snapshot(install); }

    testing_support::TempDir dir;
    std::string install, data_dir, exe, archive, archive_bytes;
    common::DataLessLock install_lock;
    bool run_active = false;
    std::optional<std::chrono::milliseconds> text_limit;
    // Grows with every run of a test, as run() does not clear it.
    std::vector<updater::UpdateProgress> events;
    std::vector<std::string> started;
    std::vector<int> exits;
    static testing_support::HttpsServer* server;
};
testing_support::HttpsServer* Install::server = nullptr;

TEST_F(Install, AGoodUpdateFromTheInstallFolder) {
    dir.write("data/launcher-config.json", json{{"paths", {{"kelnExe", install + "/keln.exe"}}}}.dump());
    auto r = run(platform::join(install, "sorvane.exe"));
    ASSERT_TRUE(r.has_value()) << r.error().text();
    EXPECT_EQ(r->latest_version, "0.4.0");

    const std::uint64_t size = archive_bytes.size();
    ASSERT_EQ(events.size(), 5u);
    const std::tuple<const char*, const char*, std::uint64_t, std::optional<std::uint64_t>> expected[] = {
        {"checking", "Fetching checksums for v0.4.0…", 0, size},
        {"downloading", "Downloading SORVANE v0.4.0…", 0, size},
        {"verifying", "Verifying SHA-256 checksum…", size, size},
        {"installing", "Installing SORVANE v0.4.0…", 0, std::nullopt},
        {"restarting", "Updated to v0.4.0 — restarting SORVANE…", 0, std::nullopt},
    };
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].stage, std::get<0>(expected[i]));
        EXPECT_EQ(events[i].message, std::get<1>(expected[i]));
        EXPECT_EQ(events[i].bytes, std::get<2>(expected[i]));
        EXPECT_EQ(events[i].total, std::get<3>(expected[i]));
    }
    EXPECT_EQ(updater::update_progress_json(events[3]).dump(),
              R"({"stage":"installing","message":"Installing SORVANE v0.4.0…","bytes":0,"total":null})");

    // The launcher runs from the install folder: the same path, now the new launcher, is started.
    EXPECT_EQ(started, std::vector<std::string>{exe});
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(dir.read("install/sorvane-launcher.exe"), "new launcher");
    EXPECT_EQ(dir.read("install/sorvane.exe"), "new runtime");
    // The runtime was replaced: the configured keln.exe now points at sorvane.exe beside it.
    auto config = settings::load_config(data_dir);
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->paths.keln_exe, platform::join(install, "sorvane.exe"));
    // Nothing of the download is left; the rollback folder waits for the next start.
    for (const auto& [k, v] : tree()) EXPECT_FALSE(k.starts_with(".sorvane-download-")) << k;
    EXPECT_TRUE(platform::is_folder(platform::join(install, ".sorvane-rollback")));

    // A second update before a restart is refused, and changes nothing.
    events.clear();
    Tree before = tree();
    auto again = run(platform::join(install, "sorvane.exe"));
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().text(), "Restart to finish the previous update");
    EXPECT_EQ(tree(), before);
}

// The keln path selects the install folder while the launcher's own path is outside it. Both
// copies are replaced, and the one in the install folder is started.
TEST_F(Install, ALauncherRunningElsewhereAlsoPutsItsCopyIntoTheInstallFolder) {
    std::string elsewhere = dir.write("elsewhere/sorvane-launcher.exe", "running launcher");
    updater_tests::FakeProgram program(elsewhere);
    auto r = run(platform::join(install, "sorvane.exe"), program);
    ASSERT_TRUE(r.has_value()) << r.error().text();
    EXPECT_EQ(program.started, std::vector<std::string>{exe});
    EXPECT_EQ(dir.read("install/sorvane-launcher.exe"), "new launcher");
    EXPECT_EQ(dir.read("elsewhere/sorvane-launcher.exe"), "new launcher");
}

TEST_F(Install, WhenTheInstallFolderCopyCannotBeWrittenTheUpdateIsUndone) {
    std::string elsewhere = dir.write("elsewhere/sorvane-launcher.exe", "running launcher");
    ASSERT_TRUE(platform::remove_file(exe));
    // A folder now has the launcher's name, so the new file cannot take its place. The folder
    // inside keeps it from being removed as an empty one.
    dir.mkdir("install/sorvane-launcher.exe/in-the-way");
    // Taken with the obstacle in place, so equality later means that the runtime and documents of
    // the new archive were undone too.
    Tree before = tree();
    updater_tests::FakeProgram program(elsewhere);
    auto r = run(platform::join(install, "sorvane.exe"), program);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(platform::is_folder(exe));
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(dir.read("elsewhere/sorvane-launcher.exe"), "running launcher");
    EXPECT_TRUE(program.started.empty());
    EXPECT_TRUE(program.exits.empty());
}

// With no launcher in the archive there is nothing to swap: no .old copy appears, and the relaunch
// target is the launcher already there.
TEST_F(Install, AnArchiveWithoutLauncherRestartsTheRunningOne) {
    set_archive({{"docs/a.md", "doc"}});
    dir.write("data/launcher-config.json", json{{"paths", {{"kelnExe", install + "/keln.exe"}}}}.dump());
    std::string config_before = dir.read("data/launcher-config.json");
    ASSERT_TRUE(run(""));  // kelnExe empty: the launcher's own folder
    EXPECT_EQ(started, std::vector<std::string>{exe});
    EXPECT_EQ(dir.read("install/sorvane-launcher.exe"), "running launcher");
    EXPECT_EQ(dir.read("install/docs/a.md"), "doc");
    EXPECT_FALSE(platform::exists(exe + ".old"));
    EXPECT_EQ(dir.read("data/launcher-config.json"), config_before);  // no runtime: no migration
}

// Each case spoils one thing in an otherwise valid release and expects its own message, an
// unchanged folder and no relaunch.
TEST_F(Install, RefusalsBeforeAnythingChanges) {
    const Tree before = tree();
    const std::string sums_url = "https://github.com/sums";
    // `error` is compared as a prefix, since some messages go on with details such as the digest
    // actually computed.
    struct Case {
        const char* what;
        std::function<void(json&, json&)> change;
        std::string error;
    };
    // Two cases go one byte past a power of two: 1048577 is 1 MiB + 1 for the checksum text,
    // 268435457 is 256 MiB + 1 for the archive. The latter changes just the declared length, so
    // the refusal rests on the declaration and not on the bytes received.
    const std::string zip_route = "objects.githubusercontent.com/sorvane-win64.zip";
    // clang-format off
    const Case cases[] = {
        {"not newer", [](json& rel, json&) { rel["tag_name"] = "0.3.0-pre"; }, "SORVANE v0.3.0-pre is already up to date"},
        {"no checksum asset", [](json& rel, json&) { rel["assets"].erase(1); },
         "Release is missing SHA256SUMS.txt — cannot verify update integrity"},
        {"archive elsewhere",
         [](json& rel, json&) { rel["assets"][0]["browser_download_url"] = "https://evil.test/sorvane-win64.zip"; },
         "Refusing download from an unknown host"},
        {"checksums elsewhere", [](json& rel, json&) { rel["assets"][1]["browser_download_url"] = "http://github.com/sums"; },
         "Refusing checksums from an unknown host"},
        {"checksums missing", [](json&, json& routes) { routes.erase("github.com/sums"); },
         "SHA256SUMS.txt download returned HTTP 404 Not Found"},
        {"no entry", [](json&, json& routes) { routes["github.com/sums"] = {{"body", std::string(64, 'a') + "\n"}}; },
         "SHA256SUMS.txt did not contain a SHA-256 entry for sorvane-win64.zip"},
        {"checksums too large", [](json&, json& routes) { routes["github.com/sums"] = {{"body_repeat", {35, 1048577}}}; },
         "Reading SHA256SUMS.txt: "},
        {"redirected away",
         [&](json&, json& routes) { routes[zip_route] = {{"status", 302}, {"location", "https://evil.test/z"}}; },
         "Downloading sorvane-win64.zip: "},
        {"archive gone", [&](json&, json& routes) { routes[zip_route] = {{"status", 410}}; },
         "Update download returned HTTP 410 Gone"},
        {"declared too large", [&](json&, json& routes) { routes[zip_route]["length"] = 268435457; },
         "Update archive exceeds size limit"},
        {"damaged in transit",
         [&](json&, json& routes) { routes["github.com/sums"] = {{"body", std::string(64, 'b') + " sorvane-win64.zip"}}; },
         "SHA-256 mismatch for sorvane-win64.zip: expected " + std::string(64, 'b') + ", got "},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        serve(c.change);
        auto r = run();
        ASSERT_FALSE(r.has_value());
        EXPECT_TRUE(r.error().text().starts_with(c.error)) << r.error().text();
        EXPECT_EQ(tree(), before);
        EXPECT_TRUE(started.empty());
    }
}

// A checksum file that trickles in holds neither the command nor install_lock past the time limit of one
// read (shortened here).
TEST_F(Install, ATricklingChecksumFileEndsAtTheTimeLimit) {
    serve([](json&, json& routes) {
        routes["github.com/sums"] = {{"body_repeat", {35, 15 * 65536}}, {"piece_delay", 0.25}};
    });
    text_limit = std::chrono::milliseconds(1500);
    const Tree before = tree();
    auto r = run();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text(),
              "Reading SHA256SUMS.txt: The response from https://github.com/sums did not arrive whole within 1500 ms");
    EXPECT_EQ(tree(), before);
    EXPECT_TRUE(install_lock.try_lock().ok());
}

TEST_F(Install, AReleaseWithoutSizeIsLimitedByWhatArrives) {
    serve([](json& rel, json& routes) {
        rel["assets"][0].erase("size");
        routes["objects.githubusercontent.com/sorvane-win64.zip"] = {{"body_repeat", {0, 268435457}},
                                                                     {"length", "none"}};
    });
    auto r = run();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text(), "Update archive exceeded size limit");
    EXPECT_EQ(events.front().total, 0u);
    for (const auto& [k, v] : tree()) EXPECT_FALSE(k.starts_with(".sorvane-download-")) << k;
}

TEST_F(Install, GuardsComeBeforeAnyRequest) {
    run_active = true;
    EXPECT_EQ(run().error().text(), "Stop SORVANE before installing an update");
    run_active = false;
    {
        auto held = install_lock.lock();
        // The update runs on a second thread because this one holds the lock. The join comes
        // before the end of the block, so the lock is still held during the whole attempt.
        std::thread other(
            [&] { EXPECT_EQ(run().error().text(), "Another installation or update is already in progress"); });
        other.join();
    }
    // A broken lock is refused like a held one. The second try shows that the first refusal does
    // not repair it.
    install_lock.mark_broken();
    EXPECT_EQ(run().error().text(), "Another installation or update is already in progress");
    EXPECT_EQ(run().error().text(), "Another installation or update is already in progress");
    EXPECT_TRUE(server->requests().empty());
}

#ifndef _WIN32
// flock(1) is a Linux tool; the next test holds the lock from another process on every system.
TEST_F(Install, TheInstallLockFileHeldByAnotherProcess) {
    platform::ProcessStart request;
    // -n makes flock give up at once if the lock is taken, and the sleep keeps the lock held while
    // the update is tried.
    request.argv = {"flock", "-n", platform::join(install, ".sorvane-install.lock"), "-c", "echo held; sleep 30"};
    auto holder = platform::spawn_process(request);
    ASSERT_TRUE(holder.has_value());
    auto out = holder->take_stdout();
    std::array<char, 16> buf{};
    ASSERT_TRUE(out.read(buf).has_value());  // the lock is taken once it speaks

    // Taken after the lock is held: flock creates the lock file if it is absent, and that must not
    // count as a change made by the update.
    const Tree before = tree();
    auto r = run();
    (void)holder->terminate();
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().text().starts_with("Another SORVANE installation is running: ")) << r.error().text();
    EXPECT_EQ(tree(), before);
    EXPECT_TRUE(started.empty());
}
#endif

TEST_F(Install, TheInstallLockTakenByAnotherLauncherProcess) {
    platform::ProcessStart request;
    request.argv = {UPDATE_DRIVER_EXE, "hold-lock", install};
    // The driver keeps the lock until its input ends, so the test needs this pipe to decide when
    // it is released.
    request.in = platform::StreamMode::pipe;
    auto holder = platform::spawn_process(request);
    ASSERT_TRUE(holder.has_value()) << holder.error().text();
    auto out = holder->take_stdout();
    std::array<char, 16> buf{};
    auto said = out.read(buf);
    ASSERT_TRUE(said.has_value());
    ASSERT_EQ(std::string_view(buf.data(), *said).substr(0, 4), "held");  // the lock is taken once it speaks

    const Tree before = tree();
    auto r = run();
    // Closing must come before wait(), as the holder reads until end of input and would not end
    // otherwise. Both come before the assertions, so a failed one does not leave the holder
    // running.
    holder->take_stdin().close();  // the holder ends and its lock goes with it
    auto ended = holder->wait();
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().text().starts_with("Another SORVANE installation is running: ")) << r.error().text();
    EXPECT_EQ(tree(), before);
    EXPECT_TRUE(started.empty());
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->code, 0);
    // With the holder gone the same update succeeds, so the refused attempt left nothing behind
    // that blocks a later one.
    auto again = run();
    EXPECT_TRUE(again.has_value()) << again.error().text();
}

// A start that fails after the files are replaced is reported as an error but does not undo them.
// The running launcher is not told to exit, so the user is not left without one.
TEST_F(Install, AFailedRelaunchLeavesTheUpdateApplied) {
    updater_tests::FakeProgram program(exe);
    program.start_fails = true;
    auto r = run("", program);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text(), "Relaunching " + exe + ": cannot start");
    EXPECT_TRUE(program.exits.empty());
    EXPECT_EQ(dir.read("install/sorvane.exe"), "new runtime");
    // This run uses a new program whose start would not fail; it is refused earlier, because the
    // applied update still waits for a restart.
    EXPECT_EQ(run().error().text(), "Restart to finish the previous update");
}

}  // namespace
