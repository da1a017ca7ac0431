// The saves and older-profile commands through the real launcher-host, with LOCALAPPDATA and APPDATA
// pointed at small fixture folders.

#include <gtest/gtest.h>

#include <filesystem>

#include "host_session.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "testing/folder_tree.hpp"
#include "testing/links.hpp"

namespace {

using core_tests::error_of;
using core_tests::HostSession;
using core_tests::Value;
using testing_support::folder_tree;
namespace fs = std::filesystem;

void dated(const std::string& path, std::int64_t unix) {
    fs::last_write_time(path,
                        fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{unix}}));
}

TEST(FindSavesCommand, ReportsEachSourceOnceNewestFirst) {
    HostSession host;
    host.env["LOCALAPPDATA"] = host.dir().mkdir("local");
    dated(host.dir().write("local/keln/data/7952987A/saves/u/s/SARC0001", "a"), 1000);
    dated(host.dir().write("local/Keln-Old/x/data/7952987A/saves/u/s/SARC0001", "b"), 2000);
    dated(host.dir().write("mine/7952987A/saves/u/s/SARC0001", "c"), 3000);
    if (!testing_support::make_folder_link(host.dir().at("local/keln/data"), host.dir().at("picked")))
        GTEST_SKIP() << testing_support::kNoLinksHere;
    auto run = host.run({
        {"find_saves", {{"dataDir", host.dir().at("mine")}, {"extra", host.dir().at("picked")}}},
        {"find_saves", {{"dataDir", host.dir().at("local/keln/data/")}}},
        {"find_saves", {{"dataDir", host.dir().at("mine")}, {"extra", nullptr}}},
        {"find_saves", Value::object()},
        {"find_saves", {{"dataDir", "/x"}, {"extra", 3}}},
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string local = host.dir().at("local");
    EXPECT_EQ(run.reply(1)["ok"].dump(), R"([{"dataDir":)" +
                                             Value(platform::join(local, "Keln-Old", "x", "data")).dump() +
                                             R"(,"label":"Keln-Old","slots":1,"newest":2000},)" + R"({"dataDir":)" +
                                             Value(platform::join(local, "keln", "data")).dump() +
                                             R"j(,"label":"Ashmoor (AppData)","slots":1,"newest":1000}])j");
    EXPECT_EQ(run.reply(2)["ok"].size(), 1u) << "the configured folder, written with a trailing separator, is left out";
    EXPECT_EQ(run.reply(3)["ok"].size(), 2u);
    EXPECT_EQ(error_of(run.reply(4)),
              "invalid args `dataDir` for command `find_saves`: command find_saves missing required key dataDir");
    EXPECT_EQ(error_of(run.reply(5)),
              "invalid args `extra` for command `find_saves`: invalid type: integer `3`, expected a string");

    HostSession bare;  // LOCALAPPDATA not set, nothing chosen
    EXPECT_EQ(bare.call("find_saves", {{"dataDir", bare.dir().path()}})["ok"].dump(), "[]");
}

TEST(ImportSavesCommand, ImportsKeepsABackupAndRefusesWithoutTouchingAnything) {
    HostSession host;
    host.dir().write("other/7952987A/saves/u/s/SARC0001", "theirs");
    host.dir().write("mine/7952987A/saves/u/s/SARC0001", "mine");
    host.dir().write("mine/7952987A/settings.ini", "a=1\r\n");
    const std::string other = host.dir().at("other");
    const std::string mine = host.dir().at("mine");
    auto run = host.run({
        {"import_saves", {{"source", other}, {"dataDir", mine}}},
        {"import_saves", {{"source", other}, {"dataDir", mine}}},
        {"import_saves", {{"source", host.dir().at("nothing")}, {"dataDir", mine}}},
        {"import_saves", {{"source", mine}, {"dataDir", mine}}},
        {"import_saves", {{"source", other}}},
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string lead = "Imported 1 save files. Your previous SORVANE saves were kept in ";
    auto backup_of = [&](const Value& reply) {
        const std::string text = reply.contains("ok") ? reply["ok"].get<std::string>() : error_of(reply);
        EXPECT_TRUE(text.starts_with(lead + platform::join(mine, "7952987A", "saves-backup-")) && text.ends_with("."))
            << text;
        return text.substr(lead.size(), text.size() - lead.size() - 1);
    };
    const std::string first = backup_of(run.reply(1));
    EXPECT_EQ(platform::read_file(platform::join(first, "u", "s", "SARC0001")).value_or("?"), "mine");
    // The second import, in the same second or the next, gets a backup of its own.
    const std::string second = backup_of(run.reply(2));
    EXPECT_NE(second, first);
    EXPECT_EQ(platform::read_file(platform::join(second, "u", "s", "SARC0001")).value_or("?"), "theirs");
    EXPECT_EQ(host.dir().read("mine/7952987A/saves/u/s/SARC0001"), "theirs");
    EXPECT_EQ(host.dir().read("mine/7952987A/settings.ini"), "a=1\r\n");

    const auto before = folder_tree(mine);
    EXPECT_EQ(error_of(run.reply(3)), "No saves in " + host.dir().at("nothing"));
    EXPECT_EQ(error_of(run.reply(4)), "The saves of " + mine + " cannot be imported into " + mine +
                                          ": the two saves folders are the same, or one lies inside the other");
    EXPECT_EQ(error_of(run.reply(5)),
              "invalid args `dataDir` for command `import_saves`: command import_saves missing required key dataDir");
    EXPECT_EQ(folder_tree(mine), before);
}

TEST(ImportSavesCommand, AFailedCopyLeavesTheSavesByteForByte) {
    HostSession host;
    host.dir().write("other/7952987A/saves/u/s/SARC0001", "theirs");
    if (!testing_support::make_folder_link(host.dir().mkdir("elsewhere"),
                                           host.dir().at("other/7952987A/saves/u/s/SARC0002")))
        GTEST_SKIP() << testing_support::kNoLinksHere;
    host.dir().write("mine/7952987A/saves/u/s/SARC0001", "mine");
    const auto before = folder_tree(host.dir().at("mine"));
    std::string e =
        error_of(host.call("import_saves", {{"source", host.dir().at("other")}, {"dataDir", host.dir().at("mine")}}));
    EXPECT_EQ(e.rfind("Copying the saves: Copying " + host.dir().at("other/7952987A/saves/u/s/SARC0002"), 0), 0u) << e;
    // The import lock file beside the saves stays, empty.
    EXPECT_EQ(folder_tree(host.dir().at("mine"), {".sorvane-saves-import.lock"}), before);
}

// A profile of the older launcher under APPDATA, and this launcher's own files.
struct ProfileHost {
    HostSession host;
    std::string profile;
    std::string game = host.dir().mkdir("game");
    std::string data = host.dir().at("mydata");

    ProfileHost() {
        host.env["APPDATA"] = host.dir().mkdir("roaming");
        profile = host.dir().mkdir("roaming/app.vessik.dravik");
        host.dir().write("roaming/app.vessik.dravik/launcher-config.json",
                         R"({"paths":{"gameDir":)" + Value(game).dump() +
                             R"(,"cacheDir":"/their/cache"},)"
                             R"("launch":{"console":"series-x","resolution":"3440x1440","ultrawide":true,)"
                             R"("mipBias":-0.5,"keptMipsMb":512,"subrenderWorkers":6}})");
        host.dir().write("roaming/app.vessik.dravik/data/7952987A/settings.ini", "theirs=1\r\n");
        host.dir().write("roaming/app.vessik.dravik/data/7952987A/data/SARC_01/a", "12345");
        host.dir().write("roaming/app.vessik.dravik/data/7952987A/storage/b", "12");
        host.dir().write("roaming/app.vessik.dravik/bindings.ini", "[theirs]");
    }
    std::string own(std::string_view name) const { return platform::join(host.data_dir(), name); }
};

TEST(InspectDravikProfile, DetectedProfileInMemberOrder) {
    ProfileHost p;
    auto run = p.host.run({
        {"inspect_dravik_profile", {{"dataDir", p.data}}},
        {"inspect_dravik_profile", {{"dataDir", p.data}, {"customDir", ""}}},
        {"inspect_dravik_profile", {{"dataDir", platform::join(p.profile, "data")}, {"customDir", p.profile}}},
        {"inspect_dravik_profile", {{"customDir", p.profile}}},
        {"inspect_dravik_profile", {{"dataDir", p.data}, {"customDir", false}}},
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.reply(1)["ok"].dump(),
              R"({"found":true,"autoDetected":true,"sourceDir":)" + Value(p.profile).dump() + R"(,"dataDir":)" +
                  Value(platform::join(p.profile, "data")).dump() +
                  R"(,"sameAsCurrent":false,"saveSlots":1,"saveFiles":2,"saveBytes":7,"hasSettingsIni":true,)"
                  R"("hasBindingsIni":true,"bindingsPath":)" +
                  Value(platform::join(p.profile, "bindings.ini")).dump() +
                  R"(,"hasLauncherConfig":true,)"
                  R"("detectedGameDir":)" +
                  Value(p.game).dump() +
                  R"(,"detectedCacheDir":"/their/cache","detectedOptionsSummary":)"
                  "\"Series X \u00b7 3440x1440 \u00b7 Ultrawide \u00b7 Mip Bias -0.5 \u00b7 Mip Cache 512 MB \u00b7 6 "
                  "workers\"}");
    EXPECT_EQ(
        run.reply(2)["ok"].dump(),
        R"({"found":false,"autoDetected":false,"sourceDir":"","dataDir":"","sameAsCurrent":false,"saveSlots":0,)"
        R"("saveFiles":0,"saveBytes":0,"hasSettingsIni":false,"hasBindingsIni":false,"bindingsPath":null,)"
        R"("hasLauncherConfig":false,"detectedGameDir":null,"detectedCacheDir":null,"detectedOptionsSummary":""})");
    // The profile's data folder is the one the page has configured: this launcher's own, counts filled in.
    const Value same = run.reply(3)["ok"];
    EXPECT_TRUE(same["sameAsCurrent"].get<bool>());
    EXPECT_FALSE(same["found"].get<bool>());
    EXPECT_EQ(same["saveFiles"], 2);
    EXPECT_EQ(error_of(run.reply(4)),
              "invalid args `dataDir` for command `inspect_dravik_profile`: command "
              "inspect_dravik_profile missing required key dataDir");
    EXPECT_EQ(error_of(run.reply(5)),
              "invalid args `customDir` for command `inspect_dravik_profile`: invalid type: "
              "boolean `false`, expected a string");
}

TEST(InspectDravikProfile, NothingAtTheDetectedPlaces) {
    HostSession host;
    host.env["APPDATA"] = host.dir().mkdir("roaming");
    Value ok = host.call("inspect_dravik_profile", {{"dataDir", ""}})["ok"];
    EXPECT_EQ(ok["sourceDir"], host.dir().at("roaming/app.vessik.dravik"));
    EXPECT_FALSE(ok["found"].get<bool>());
    HostSession bare;
    EXPECT_EQ(bare.call("inspect_dravik_profile", {{"dataDir", ""}})["ok"]["sourceDir"], "F:/UserData/dravik-launcher");
}

// On Windows "F:/UserData/dravik-launcher" lies on the drive F:, which a test cannot make. On Linux it is a
// relative path: a profile of that name below the working folder is not the other launcher's.
#ifndef _WIN32
TEST(InspectDravikProfile, AProfileNamedLikeTheFixedOneBelowTheWorkingFolderIsNotFound) {
    HostSession host;
    host.dir().write("F:/UserData/dravik-launcher/launcher-config.json", R"({"paths":{}})");
    host.dir().write("F:/UserData/dravik-launcher/data/7952987A/settings.ini", "theirs=1\r\n");
    Value ok = host.call("inspect_dravik_profile", {{"dataDir", ""}})["ok"];
    EXPECT_EQ(ok["sourceDir"], "F:/UserData/dravik-launcher");
    EXPECT_FALSE(ok["found"].get<bool>()) << ok.dump();
}
#endif

TEST(ImportFromDravik, ImportsEverythingAndTheReplyIsTheFile) {
    ProfileHost p;
    p.host.dir().write("mydata/7952987A/settings.ini", "mine=1\r\n");
    Value config = {{"paths", {{"dataDir", p.data}}}};
    Value options = {{"saves", true}, {"settings", true}, {"bindings", true}, {"launcherOptions", true}};
    Value reply =
        p.host.call("import_from_dravik", {{"config", config}, {"sourceDir", p.profile}, {"options", options}});
    ASSERT_TRUE(reply.contains("ok")) << reply.dump();
    const Value ok = reply["ok"];
    std::vector<std::string> keys;
    for (auto it = ok.begin(); it != ok.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"filesCopied", "backupPath", "importedSections", "config"}));
    EXPECT_EQ(ok["filesCopied"], 4);
    EXPECT_EQ(ok["importedSections"].dump(), R"j(["Game saves (2 files)","Graphics settings (settings.ini)",)j"
                                             R"j("Controls (bindings.ini)","Game paths & launch options"])j");
    const std::string backup = ok["backupPath"];
    EXPECT_EQ(backup.rfind(p.own("backup-before-dravik-import-"), 0), 0u) << backup;
    EXPECT_EQ(platform::read_file(platform::join(backup, "data", "7952987A", "settings.ini")).value_or("?"),
              "mine=1\r\n");
    EXPECT_EQ(ok["config"]["paths"]["bindings"], p.own("bindings.ini"));
    EXPECT_EQ(ok["config"]["launch"]["rt"], "hardware");
    EXPECT_EQ(p.host.dir().read("mydata/7952987A/data/SARC_01/a"), "12345");
    // The reply's configuration is what launcher-config.json holds afterwards.
    auto file = common::json::parse(p.host.dir().read("config/app.sorvane.launcher/launcher-config.json"));
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, ok["config"]);
}

TEST(ImportFromDravik, RefusalsAndFailuresLeaveOrBackUpEveryFile) {
    ProfileHost p;
    // This launcher's files before: configuration, bindings, the slot's settings and a save.
    p.host.dir().write("config/app.sorvane.launcher/launcher-config.json", "{\"paths\": {}}\n");
    p.host.dir().write("config/app.sorvane.launcher/bindings.ini", "[mine]");
    p.host.dir().write("mydata/7952987A/settings.ini", "mine=1\r\n");
    p.host.dir().write("mydata/7952987A/data/SARC_01/a", "my save");
    // The profile holds a launch option this launcher refuses, so the import fails after its copies.
    p.host.dir().write("roaming/app.vessik.dravik/launcher-config.json", R"({"launch":{"console":"switch"}})");
    const auto mine_before = folder_tree(p.host.dir().at("mydata"));
    Value config = {{"paths", {{"dataDir", p.data}}}};
    auto args = [&](Value options, std::string source = "") {
        return Value{{"config", config}, {"sourceDir", source.empty() ? p.profile : source}, {"options", options}};
    };
    Value all = {true, true, true, true};
    auto run = p.host.run({
        {"import_from_dravik", args({false, false, false, false})},
        {"import_from_dravik", args(all, p.host.dir().at("missing"))},
        {"import_from_dravik", args(all, p.host.data_dir())},
        {"import_from_dravik", args({{"saves", true}})},
        {"import_from_dravik", args({true, true})},
        {"import_from_dravik", args(all)},
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(error_of(run.reply(1)), "Select at least one item to import from DRAVIK");
    EXPECT_EQ(error_of(run.reply(2)), "DRAVIK folder does not exist: " + p.host.dir().at("missing"));
    EXPECT_EQ(error_of(run.reply(3)), "The selected folder is already SORVANE's own profile folder");
    EXPECT_EQ(error_of(run.reply(4)),
              "invalid args `options` for command `import_from_dravik`: missing field `settings`");
    EXPECT_EQ(error_of(run.reply(5)),
              "invalid args `options` for command `import_from_dravik`: invalid length 2, "
              "expected struct DravikImportOptions with 4 elements");
    EXPECT_EQ(error_of(run.reply(6)), "Choose a console");

    // The configuration is untouched; everything the import replaced is in its one backup folder.
    EXPECT_EQ(p.host.dir().read("config/app.sorvane.launcher/launcher-config.json"), "{\"paths\": {}}\n");
    std::vector<std::string> backups;
    for (const auto& e : fs::directory_iterator(p.host.data_dir()))
        if (e.path().filename().string().starts_with("backup-before-dravik-import-"))
            backups.push_back(e.path().string());
    ASSERT_EQ(backups.size(), 1u) << "the refusals made no backup";
    EXPECT_EQ(folder_tree(backups[0]), (std::vector<std::string>{
                                           "bindings.ini=[mine]",
                                           "data/",
                                           "data/7952987A/",
                                           "data/7952987A/data/",
                                           "data/7952987A/data/SARC_01/",
                                           "data/7952987A/data/SARC_01/a=my save",
                                           "data/7952987A/settings.ini=mine=1\r\n",
                                           "launcher-config.json={\"paths\": {}}\n",
                                       }));
    EXPECT_NE(folder_tree(p.host.dir().at("mydata")), mine_before) << "the copies were made";
}

}  // namespace
