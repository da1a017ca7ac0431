/*
 * Imports an older profile into this launcher's data folder and compares the folders, the report
 * and the error texts with what they must be. A fixture makes both sides in one temporary folder,
 * the tests write the files each side holds, and a fixed time makes the backup folder's name
 * predictable. Reading the options and forming the time stamp are tested on their own first. The
 * import tests also pin the order of the work: refusals, backup, copies, and the configuration
 * last, so a late failure leaves the earlier results in place.
 */
#include "saves/dravik_import.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/json.hpp"
#include "platform/fs.hpp"
#include "settings/config_file.hpp"
#include "testing/folder_tree.hpp"
#include "testing/links.hpp"
#include "testing/temp_dir.hpp"

namespace {

using saves::DravikImportOptions;
using testing_support::folder_tree;
using testing_support::TempDir;
using Clock = std::chrono::system_clock;

const Clock::time_point kNow = Clock::from_time_t(1'750'000'000);  // 2025-06-15 15:06:40 UTC
// The order is saves, settings, bindings, launcher options. The tests below fill the options by
// position, so reordering the fields would silently change what they select.
constexpr DravikImportOptions kAll{true, true, true, true};

// A path as a JSON string, quotes and escapes included.
std::string quoted(const std::string& path) { return common::json::Value(path).dump(); }

// Folds each outcome into one string: the error text, or the four flags printed without
// separators, so "truefalsetruefalse" means saves and bindings only.
std::string options_result(std::string_view text) {
    auto node = common::json::parse_tree(text);
    if (!node) return "<not json>";
    auto read = saves::dravik_import_options_arg(*node);
    if (!read) return read.error().text();
    return fmt::format("{}{}{}{}", read->saves, read->settings, read->bindings, read->launcher_options);
}

// Columns count from 1 and point at the start of the offending token: after an opening brace and
// "saves":true with its comma, the second "saves" starts at column 15. Faults of the whole value,
// such as a missing field or a wrong length, are reported at column 1. An unknown field is
// ignored, and when several fields are missing the first in field order is named.
TEST(DravikImportOptions, ObjectOrArrayOfFourBooleans) {
    // clang-format off
    const std::pair<std::string, std::string> cases[] = {
        {R"({"saves":true,"settings":false,"bindings":true,"launcherOptions":false,"other":1})", "truefalsetruefalse"},
        {R"([false,true,false,true])", "falsetruefalsetrue"},
        {R"({"settings":true,"bindings":true})", "missing field `saves` at line 1 column 1"},
        {R"({"saves":true,"settings":true,"bindings":true})", "missing field `launcherOptions` at line 1 column 1"},
        {R"({"saves":true,"saves":false,"settings":true,"bindings":true,"launcherOptions":true})",
         "duplicate field `saves` at line 1 column 15"},
        {R"({"saves":1,"settings":true,"bindings":true,"launcherOptions":true})",
         "invalid type: integer `1`, expected a boolean at line 1 column 10"},
        {R"([true,true,true])", "invalid length 3, expected struct DravikImportOptions with 4 elements at line 1 column 1"},
        {R"([true,true,true,"x"])", "invalid type: string \"x\", expected a boolean at line 1 column 17"},
        {R"("all")", "invalid type: string \"all\", expected struct DravikImportOptions at line 1 column 1"},
    };
    // clang-format on
    for (const auto& [text, expected] : cases) EXPECT_EQ(options_result(text), expected) << text;
}

TEST(DravikImport, BackupStamp) {
    EXPECT_EQ(saves::backup_stamp(kNow), "20250615-150640");
    EXPECT_EQ(saves::backup_stamp(Clock::from_time_t(0)), "19700101-000000");
    // 400 days before the epoch gives the epoch's own stamp, so earlier times are clamped and
    // never show a year before 1970.
    EXPECT_EQ(saves::backup_stamp(Clock::from_time_t(-86400 * 400)), "19700101-000000");
    // 951782400 is midnight UTC on 29 February 2000, and 3599 seconds more make 00:59:59. This
    // covers the leap day of a century year.
    EXPECT_EQ(saves::backup_stamp(Clock::from_time_t(951'782'400 + 3599)), "20000229-005959");
}

// An older profile at <tmp>/dravik and this launcher's data folder at <tmp>/me, target data <tmp>/me/data.
struct Fixture {
    // Must stay the first member: me and profile are initialised from it, in declaration order.
    TempDir dir;
    std::string me = dir.mkdir("me");
    std::string profile = dir.mkdir("dravik");
    settings::Config config;

    // Only the path is set. The data folder itself does not exist until a test or the import makes
    // it.
    Fixture() { config.paths.data_dir = dir.at("me/data"); }
    common::Result<saves::ImportReport> run(const DravikImportOptions& options, Clock::time_point now = kNow) {
        return saves::import_from_dravik(me, config, profile, options, now);
    }
};

TEST(DravikImport, RefusalsComeBeforeAnyBackup) {
    Fixture f;
    // The ASSERT inside returns from the lambda only, so the cases after a failed one still run.
    auto expect_refused = [&](const DravikImportOptions& options, const std::string& source, const std::string& text) {
        auto r = saves::import_from_dravik(f.me, f.config, source, options, kNow);
        ASSERT_FALSE(r) << source;
        EXPECT_EQ(r.error().text(), text);
    };
    // Empty braces leave all four options off.
    expect_refused({}, f.profile, "Select at least one item to import from DRAVIK");
    const std::string file = f.dir.write("file", "x");
    // A path that names a file gets the same refusal as one that names nothing.
    expect_refused(kAll, file, "DRAVIK folder does not exist: " + file);
    expect_refused(kAll, "", "DRAVIK folder does not exist: ");
    expect_refused(kAll, f.me, "The selected folder is already SORVANE's own profile folder");
    // The paths are not compared as plain text: a trailing "/./" still leads to the same folder.
    expect_refused(kAll, f.me + "/./", "The selected folder is already SORVANE's own profile folder");
    // The profile's data folder is the configured target data folder.
    f.dir.write("other/launcher-config.json", R"({"paths":{"dataDir":)" + quoted(f.dir.mkdir("me/data")) + R"(}})");
    expect_refused(kAll, f.dir.at("other"), "The selected folder is already SORVANE's own profile folder");
    // The data folder was made by this test a few lines up. No backup folder stands beside it, so
    // the refusals wrote nothing here.
    EXPECT_EQ(folder_tree(f.me), std::vector<std::string>{"data/"});
}

TEST(DravikImport, EverythingImportedWithItsBackup) {
    Fixture f;
    // Three of these values are not taken as they stand: the cache folder does not exist, "off"
    // comes out as "hardware", and 12 workers become 8.
    f.dir.write("dravik/launcher-config.json",
                R"({"paths":{"gameDir":)" + quoted(f.dir.mkdir("game")) +
                    R"(,"cacheDir":"/not/there"},)"
                    R"("launch":{"console":"series-x","rt":"off","subrenderWorkers":12}})");
    f.dir.write("dravik/data/7952987A/settings.ini", "theirs=1\r\n");
    f.dir.write("dravik/data/7952987A/data/SARC0001", "s1");
    f.dir.write("dravik/data/7952987A/storage/deep/SARC0002", "s2");
    // Folders with "backup" in their names are skipped with all they hold, whether directly under
    // data or deeper below an ordinary folder, as in the next line.
    f.dir.write("dravik/data/7952987A/data/saves-backup-1/SARC0003", "skipped");
    f.dir.write("dravik/data/7952987A/data/x/backup-y/SARC0004", "skipped");
    f.dir.write("dravik/bindings.ini", "[theirs]");
    // What this launcher has now.
    f.dir.write("me/launcher-config.json", "{\"mine\": true}\n");
    f.dir.write("me/bindings.ini", "[mine]");
    f.dir.write("me/data/7952987A/settings.ini", "mine=1\r\n");
    f.dir.write("me/data/7952987A/data/SARC0001", "my save");
    // Has no counterpart in the profile. It must reach the backup and also stay in place, because
    // the import merges into the folder and does not replace it.
    f.dir.write("me/data/7952987A/data/only-mine", "stays");
    // The profile says nothing about this path, so the launcher's own value has to survive.
    f.config.paths.shader_replace = "/keep/this";
    f.config.launch.console = "series-s";

    auto r = f.run(kAll);
    ASSERT_TRUE(r) << r.error().text();
    const std::string backup = f.dir.at("me/backup-before-dravik-import-20250615-150640");
    EXPECT_EQ(r->backup_path, backup);
    // The configuration is not part of this count, although it is reported as a section of its
    // own.
    EXPECT_EQ(r->files_copied, 4u);  // two saves, one settings.ini, the bindings
    EXPECT_EQ(r->imported_sections,
              (std::vector<std::string>{"Game saves (2 files)", "Graphics settings (settings.ini)",
                                        "Controls (bindings.ini)", "Game paths & launch options"}));
    // The backup holds what was replaced.
    EXPECT_EQ(folder_tree(backup), (std::vector<std::string>{
                                       "bindings.ini=[mine]",
                                       "data/",
                                       "data/7952987A/",
                                       "data/7952987A/data/",
                                       "data/7952987A/data/SARC0001=my save",
                                       "data/7952987A/data/only-mine=stays",
                                       "data/7952987A/settings.ini=mine=1\r\n",
                                       "launcher-config.json={\"mine\": true}\n",
                                   }));
    // The profile's save wins over one of the same name; the launcher's earlier version is then
    // found only in the backup.
    EXPECT_EQ(f.dir.read("me/data/7952987A/data/SARC0001"), "s1");
    EXPECT_EQ(f.dir.read("me/data/7952987A/data/only-mine"), "stays");
    EXPECT_EQ(f.dir.read("me/data/7952987A/storage/deep/SARC0002"), "s2");
    EXPECT_FALSE(platform::exists(f.dir.at("me/data/7952987A/data/saves-backup-1")));
    EXPECT_FALSE(platform::exists(f.dir.at("me/data/7952987A/data/x/backup-y")));
    EXPECT_EQ(f.dir.read("me/data/7952987A/settings.ini"), "theirs=1\r\n");
    EXPECT_EQ(f.dir.read("me/bindings.ini"), "[theirs]");

    const settings::Config& c = r->config;
    EXPECT_EQ(c.paths.game_dir, f.dir.at("game"));
    EXPECT_EQ(c.paths.cache_dir, "") << "a missing profile folder is not taken";
    // The imported configuration points at the launcher's own copy, not at the file inside the
    // profile.
    EXPECT_EQ(c.paths.bindings, f.dir.at("me/bindings.ini"));
    EXPECT_EQ(c.paths.shader_replace, "/keep/this");
    EXPECT_EQ(c.launch.console, "series-x");
    EXPECT_EQ(c.launch.rt, "hardware");
    EXPECT_EQ(c.launch.subrender_workers, 8);
    // The reply's configuration is what the file holds now.
    auto loaded = settings::parse_config_text(f.dir.read("me/launcher-config.json"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, c);
    EXPECT_EQ(f.dir.read("dravik/bindings.ini"), "[theirs]") << "the profile is never changed";
}

TEST(DravikImport, SubrenderWorkersAreClampedAndTheGameFolderOnlyTakenWhenItExists) {
    // The allowed range is 5 to 8: 0 and 3 rise to 5, 12 drops to 8, and 5, 7 and 8 stay as they
    // are. Each pass has a new fixture, so no backup or configuration carries over.
    for (auto [theirs, imported] : {std::pair{0, 5}, {3, 5}, {5, 5}, {7, 7}, {8, 8}, {12, 8}}) {
        Fixture f;
        // Doubled braces are fmt's escape for a literal brace. The single pair left takes the
        // number.
        f.dir.write("dravik/launcher-config.json", fmt::format(R"({{"paths":{{"gameDir":"/gone"}},)"
                                                               R"("launch":{{"subrenderWorkers":{}}}}})",
                                                               theirs));
        // This folder need not exist either: the check applies to the profile's path, and the
        // launcher's own value is kept unchecked.
        f.config.paths.game_dir = "/mine";
        auto r = f.run({false, false, false, true});
        ASSERT_TRUE(r) << r.error().text();
        EXPECT_EQ(r->config.launch.subrender_workers, imported) << theirs;
        EXPECT_EQ(r->config.paths.game_dir, "/mine");
        // Success with no files copied: finding the profile's configuration is enough for the
        // import to count.
        EXPECT_EQ(r->files_copied, 0u);
    }
}

TEST(DravikImport, AnEmptyDataFolderIsFilledIn) {
    Fixture f;
    // Even an empty object counts as a configuration found; without the file this run would end
    // with nothing to import.
    f.dir.write("dravik/launcher-config.json", "{}");
    // Replaces the path set by the fixture, so the import has to fall back to the data folder
    // below the launcher's own.
    f.config.paths.data_dir = "";
    auto r = f.run({false, false, false, true});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->config.paths.data_dir, f.dir.at("me/data"));
}

TEST(DravikImport, NothingFoundKeepsTheBackupAndWritesNoConfiguration) {
    Fixture f;
    f.dir.write("me/launcher-config.json", "{\"mine\": true}\n");
    // Folders without a single file in them, so there is a save folder to walk but nothing to
    // count.
    f.dir.mkdir("dravik/data/7952987A/data/empty/folders");
    for (const DravikImportOptions& options :
         {DravikImportOptions{false, false, false, true}, DravikImportOptions{true, false, false, false}}) {
        // The first pass looks for a configuration the profile lacks, the second for saves where
        // there are only empty folders. Both use the same fixture and the same time, so their
        // backups compete for one name.
        auto r = f.run(options);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), "None of the selected items were found in " + f.profile);
    }
    // Two imports in one second: the second backup gets the counter.
    EXPECT_TRUE(platform::is_folder(f.dir.at("me/backup-before-dravik-import-20250615-150640")));
    // This is the pass that asked for saves only, so the launcher's configuration is backed up
    // whatever was selected.
    EXPECT_EQ(f.dir.read("me/backup-before-dravik-import-20250615-150640-1/launcher-config.json"),
              "{\"mine\": true}\n");
    EXPECT_TRUE(platform::is_folder(f.dir.at("me/data/7952987A/data/empty/folders"))) << "folders are made";
    EXPECT_EQ(f.dir.read("me/launcher-config.json"), "{\"mine\": true}\n");
}

TEST(DravikImport, BindingsAlreadyInPlaceAreCountedNotCopied) {
    Fixture f;
    // The profile's configuration points at this launcher's own bindings file.
    const std::string own = f.dir.write("me/bindings.ini", "[mine]");
    // The profile has no bindings file in its own folder, so the source comes from this setting,
    // and source and target are the same file.
    f.dir.write("dravik/launcher-config.json", R"({"paths":{"bindings":)" + quoted(own) + R"(}})");
    auto r = f.run({false, false, true, false});
    ASSERT_TRUE(r) << r.error().text();
    // The file counts as imported and its section is listed, just as after a real copy.
    EXPECT_EQ(r->files_copied, 1u);
    EXPECT_EQ(r->imported_sections, std::vector<std::string>{"Controls (bindings.ini)"});
    EXPECT_EQ(f.dir.read("me/bindings.ini"), "[mine]");
}

TEST(DravikImport, TheBackupKeepsTheLauncherBindingsWhenAnotherFileIsConfigured) {
    Fixture f;
    f.dir.write("dravik/bindings.ini", "[theirs]");
    f.dir.write("me/bindings.ini", "[launcher data folder]");
    // Two bindings files are now at stake: the configured one and the one in the launcher's
    // folder, which the import overwrites. The backup keeps the configured one as bindings.ini, so
    // the other needs a second name to avoid a clash.
    f.config.paths.bindings = f.dir.write("configured/bindings.ini", "[configured]");
    auto r = f.run({false, false, true, false});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(f.dir.read("me/bindings.ini"), "[theirs]");
    EXPECT_EQ(f.dir.read("me/backup-before-dravik-import-20250615-150640/bindings.ini"), "[configured]");
    EXPECT_EQ(f.dir.read("me/backup-before-dravik-import-20250615-150640/launcher-bindings.ini"),
              "[launcher data folder]");
    // The import writes to the launcher's folder only and leaves the file configured before
    // untouched.
    EXPECT_EQ(f.dir.read("configured/bindings.ini"), "[configured]");
}

TEST(DravikImport, AnOptionThisLauncherRefusesFailsAfterTheCopiesAndLeavesTheConfiguration) {
    Fixture f;
    f.dir.write("me/launcher-config.json", "{\"mine\": true}\n");
    // A console name the launcher does not accept. Unlike the worker count, it is not adjusted to
    // a valid value but ends the import.
    f.dir.write("dravik/launcher-config.json", R"({"launch":{"console":"switch"}})");
    f.dir.write("dravik/data/7952987A/settings.ini", "theirs=1\r\n");
    auto r = f.run(kAll);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Choose a console");
    EXPECT_EQ(f.dir.read("me/launcher-config.json"), "{\"mine\": true}\n");
    // The copies made before the failure are not undone, so a failed import can leave the data
    // folder partly changed.
    EXPECT_EQ(f.dir.read("me/data/7952987A/settings.ini"), "theirs=1\r\n");
}

TEST(DravikImport, FailedCopiesNameTheirFiles) {
    Fixture g;
    g.dir.write("dravik/data/7952987A/settings.ini", "x");
    g.dir.write("me/data/7952987A", "a file where the slot folder would go");
    auto s = g.run({false, true, false, false});
    ASSERT_FALSE(s);
#ifdef _WIN32
    // The system's own text for ERROR_ALREADY_EXISTS, which differs between systems and languages.
    EXPECT_TRUE(s.error().text().ends_with(" (os error 183)")) << s.error().text();
    // A chain of one entry means that no text of the launcher's own was put before the system's.
    EXPECT_EQ(s.error().chain.size(), 1u) << s.error().text();
#else
    EXPECT_EQ(s.error().text(), "File exists (os error 17)");
#endif

    Fixture f;
    f.dir.mkdir("dravik/data/7952987A/data");
    // The link sits inside the saves and leads to a folder. The copy does not walk through it but
    // treats it as a file, and that fails. The skip comes after the first half of the test, whose
    // checks have already run where links cannot be made.
    if (!testing_support::make_folder_link(f.dir.mkdir("elsewhere"), f.dir.at("dravik/data/7952987A/data/link")))
        GTEST_SKIP() << "the copy through a link: " << testing_support::kNoLinksHere;
    auto r = f.run({true, false, false, false});
    ASSERT_FALSE(r);
    const std::string copying =
        "Copying " + f.dir.at("dravik/data/7952987A/data/link") + " to " + f.dir.at("me/data/7952987A/data/link");
#ifdef _WIN32
    // A folder opened as a file: the system's own "access denied", in its own words.
    EXPECT_TRUE(r.error().text().starts_with(copying + ": ")) << r.error().text();
    EXPECT_TRUE(r.error().text().ends_with(" (os error 5)")) << r.error().text();
#else
    // Here the error does carry both paths, source first, ahead of the system's text.
    EXPECT_EQ(r.error().text(), copying + ": Is a directory (os error 21)");
#endif
}

}  // namespace
