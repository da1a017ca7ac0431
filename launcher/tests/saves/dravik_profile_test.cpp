/*
 * Checks how a profile folder is found, read and summarised, by comparing the results of free
 * functions in saves with expected values. Nearly every test builds its own small folder tree in a
 * TempDir and passes absolute paths into it, so the tests share no state and can run in any order.
 * Several go through a table of cases, while others add files step by step, where the order of the
 * steps is part of the check. Where the system cannot make folder links, the link checks end in a
 * skip, placed after the checks that need no link.
 */
#include "saves/dravik_profile.hpp"

#include <gtest/gtest.h>

#include "common/json.hpp"
#include "testing/links.hpp"
#include "testing/temp_dir.hpp"

namespace {

using testing_support::TempDir;

// The console and the worker count appear in every summary, even at their defaults; the parts
// between them appear only when set, in a fixed order.
TEST(DravikProfile, OptionsSummary) {
    settings::LaunchOptions all_default;
    settings::LaunchOptions full;
    full.console = "series-x";
    full.resolution = "3840x1600";
    full.ultrawide = true;
    full.mip_bias = -0.5f;
    full.kept_mips_mb = 2048;
    full.subrender_workers = 7;
    settings::LaunchOptions whole_bias;
    // A whole number keeps one decimal: 1.0f must read "1.0", not "1".
    whole_bias.mip_bias = 1.0f;
    whole_bias.resolution = "";
    settings::LaunchOptions other_case;
    // Console names are matched with letter case, so "Series-X" is not "series-x" and falls back
    // to Series S.
    other_case.console = "Series-X";
    other_case.resolution = "1920x1080";
    struct Case {
        settings::LaunchOptions launch;
        std::string summary;
    // clang-format off
    } cases[] = {
        {all_default, "Series S \u00b7 0 workers"},
        {full, "Series X \u00b7 3840x1600 \u00b7 Ultrawide \u00b7 Mip Bias -0.5 \u00b7 Mip Cache 2048 MB \u00b7 7 workers"},
        {whole_bias, "Series S \u00b7 Mip Bias 1.0 \u00b7 0 workers"},
        {other_case, "Series S \u00b7 1920x1080 \u00b7 0 workers"},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(saves::launch_options_summary(c.launch), c.summary);
}

// Byte order puts digits before capitals and capitals before small letters, hence 7952987A, A, b
// in the first row.
TEST(DravikProfile, SlotsAreRealFoldersThatAreNoBackupsInByteOrder) {
    TempDir dir;
    struct Case {
        std::vector<std::string> folders;
        std::vector<std::string> files;
        std::vector<std::string> slots;
    } cases[] = {
        {{"b", "A", "7952987A"}, {"c"}, {"7952987A", "A", "b"}},
        {{"backup-old", "saves-backup-17"}, {}, {}},
        {{"backup-old", "7952987A"}, {}, {"7952987A"}},
        {{}, {"7952987A"}, {}},  // a file of that name is no slot
    };
    // Numbers the folders case0, case1 and so on, so that no row sees the entries of an earlier
    // one.
    int n = 0;
    for (const auto& c : cases) {
        std::string data = dir.mkdir("case" + std::to_string(n++));
        // TempDir takes names relative to its root, so the root and one separator are cut from the
        // absolute path: <root>/case0 becomes case0.
        for (const auto& f : c.folders) dir.mkdir(data.substr(dir.path().size() + 1) + "/" + f);
        for (const auto& f : c.files) dir.write(data.substr(dir.path().size() + 1) + "/" + f, "x");
        EXPECT_EQ(saves::list_profile_slots(data), c.slots) << data;
    }
    // A link is never listed, but a lone 7952987A link still makes the one slot.
    std::string linked = dir.mkdir("linked");
    if (!testing_support::make_folder_link(dir.mkdir("target"), dir.at("linked/7952987A")))
        GTEST_SKIP() << "the links: " << testing_support::kNoLinksHere;
    // The result is not checked, as the first link has just shown that links work here.
    testing_support::make_folder_link(dir.at("target"), dir.at("linked/other"));
    EXPECT_EQ(saves::list_profile_slots(linked), std::vector<std::string>{"7952987A"});
}

TEST(DravikProfile, CountsSaveEntriesFilesAndBytes) {
    TempDir dir;
    dir.write("t/SARC_01/a", "12345");
    dir.write("t/SARC_01/sub/b", "12");
    dir.write("t/sarc01", "123");
    dir.write("t/backup-1/SARC9", "1");  // counted here; only the import skips such folders
    // The outcome is kept rather than skipped on at once, because only the file count depends on
    // it.
    const bool linked = testing_support::make_folder_link(dir.mkdir("elsewhere"), dir.at("t/junction"));
    dir.write("elsewhere/SARC_hidden", "123456789");
    auto counts = saves::count_save_files(dir.at("t"));
    EXPECT_EQ(counts.save_entries, 2u);               // the folder SARC_01 and the file SARC9
    EXPECT_EQ(counts.file_count, linked ? 5u : 4u);  // a, b, sarc01, SARC9 and the link, not descended into
    // 5 + 2 + 3 + 1 bytes; the link itself adds none, and the 9 bytes behind it would make 20.
    EXPECT_EQ(counts.total_bytes, 11u);
    EXPECT_EQ(saves::count_save_files(dir.at("missing")).file_count, 0u);
    if (!linked) GTEST_SKIP() << "the link: " << testing_support::kNoLinksHere;
}

// A config that parses rules out using the profile folder itself: without a usable dataDir the
// answer is "data", even if that folder does not exist and a slot lies beside it. A config that
// does not parse counts as none.
TEST(DravikProfile, DataFolderChoice) {
    TempDir dir;
    struct Case {
        std::string name;
        std::string config;  // "" for no file
        std::vector<std::string> folders;
        std::string data;  // relative to the profile folder; "." for the folder itself
    } cases[] = {
        {"plain", "", {}, "data"},
        {"with-data", "", {"data", "7952987A"}, "data"},
        {"slot-only", "", {"7952987A"}, "."},
        {"broken-config", "{not json", {"7952987A"}, "."},
        {"config-missing-data", R"({"paths":{"dataDir":"/nowhere/at/all"}})", {"7952987A"}, "data"},
        {"config-no-data", R"({})", {"7952987A"}, "data"},
    };
    for (const auto& c : cases) {
        std::string folder = dir.mkdir(c.name);
        for (const auto& f : c.folders) dir.mkdir(c.name + "/" + f);
        if (!c.config.empty()) dir.write(c.name + "/launcher-config.json", c.config);
        auto profile = saves::resolve_dravik_profile(folder);
        EXPECT_EQ(profile.profile_folder, folder);
        EXPECT_EQ(profile.profile_data_folder, c.data == "." ? folder : dir.at(c.name + "/" + c.data)) << c.name;
        // Tells the parsable configs of the table from "{not json", which must leave
        // profile_config empty.
        EXPECT_EQ(profile.profile_config.has_value(), c.config.starts_with("{\"") || c.config == "{}") << c.name;
    }
    // A configured data folder that exists is taken as it is written.
    std::string elsewhere = dir.mkdir("elsewhere-data");
    // Dumping the path as a JSON value quotes and escapes it, so the backslashes of a Windows path
    // keep the config valid.
    dir.write("configured/launcher-config.json",
              R"({"paths":{"dataDir":)" + common::json::Value(elsewhere).dump() + R"(}})");
    EXPECT_EQ(saves::resolve_dravik_profile(dir.at("configured")).profile_data_folder, elsewhere);
}

// Files are created from the lowest priority to the highest, so each new one must win over all
// those already there: data folder, profile folder, game folder, then the configured file.
TEST(DravikProfile, BindingsLookupFallsThroughInOrder) {
    TempDir dir;
    std::string profile = dir.mkdir("p");
    std::string data = dir.mkdir("p/data");
    std::string game = dir.mkdir("game");
    settings::Config config;
    // Names a file that does not exist, so the lookup must pass over it until the last step.
    config.paths.bindings = dir.at("gone.ini");
    config.paths.game_dir = game;
    EXPECT_EQ(saves::find_dravik_bindings(profile, data, config), std::nullopt);
    std::string in_data = dir.write("p/data/bindings.ini", "d");
    EXPECT_EQ(saves::find_dravik_bindings(profile, data, config), in_data);
    std::string in_profile = dir.write("p/bindings.ini", "p");
    EXPECT_EQ(saves::find_dravik_bindings(profile, data, config), in_profile);
    std::string in_game = dir.write("game/bindings.ini", "g");
    EXPECT_EQ(saves::find_dravik_bindings(profile, data, config), in_game);
    // Without a config the game folder is unknown, so its file drops out and the profile's is
    // next.
    EXPECT_EQ(saves::find_dravik_bindings(profile, data, std::nullopt), in_profile);
    config.paths.bindings = dir.write("mine.ini", "m");
    EXPECT_EQ(saves::find_dravik_bindings(profile, data, config), config.paths.bindings);
}

TEST(DravikProfile, LocatingTheFolder) {
    TempDir dir;
    using L = saves::ProfileLocation;
    auto same = [](const L& a, const L& b) { return a.folder == b.folder && a.auto_detected == b.auto_detected; };
    EXPECT_TRUE(same(saves::locate_dravik_profile(std::string(), dir.path()), L{"", false}));
    EXPECT_TRUE(same(saves::locate_dravik_profile(dir.path(), std::nullopt), L{dir.path(), false}));
    // Neither candidate exists: the first one is reported.
    EXPECT_TRUE(same(saves::locate_dravik_profile(std::nullopt, dir.path()), L{dir.at("app.vessik.dravik"), true}));
    // With no base folder to search, a fixed path is reported, still marked as detected.
    EXPECT_TRUE(same(saves::locate_dravik_profile(std::nullopt, std::nullopt), L{"F:/UserData/dravik-launcher", true}));
    dir.mkdir("app.vessik.dravik");
    EXPECT_TRUE(same(saves::locate_dravik_profile(std::nullopt, dir.path()), L{dir.at("app.vessik.dravik"), true}));
}

TEST(DravikProfile, SamePathComparesCanonicalForms) {
    TempDir dir;
    std::string real = dir.mkdir("real");
    EXPECT_TRUE(saves::same_path(real + "/.", real));
    EXPECT_FALSE(saves::same_path(real, dir.path()));
    // Neither path exists, so doubled and trailing separators must be evened out without help from
    // the file system.
    EXPECT_TRUE(saves::same_path("/no/such//place/", "/no/such/place"));
    EXPECT_FALSE(saves::same_path("", real));
#ifdef _WIN32
    EXPECT_TRUE(saves::same_path(real, dir.at("REAL"))) << "one folder, whatever the letter case";
    EXPECT_TRUE(saves::same_path(real, "\\\\?\\" + real)) << "and in the long form";
#endif
    if (!testing_support::make_folder_link(real, dir.at("alias"))) GTEST_SKIP() << testing_support::kNoLinksHere;
    // The trailing separator must not keep the link from being resolved to its target.
    EXPECT_TRUE(saves::same_path(real, dir.at("alias/")));
}

}  // namespace
