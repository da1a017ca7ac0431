#include "settings/config_file.hpp"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/json.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "testing/temp_dir.hpp"

using settings::Config;
using settings::LauncherFolders;

namespace {

const char* const seed_variables[] = {
    "KELN_GAME_DIR", "KELN_MNK_BINDINGS", "KELN_DATA_DIR", "KELN_CACHE_DIR", "KELN_SHADER_REPLACE",
};

class ConfigFile : public ::testing::Test {
protected:
    void SetUp() override { clear_seeds(); }
    void TearDown() override { clear_seeds(); }
    static void clear_seeds() {
        for (const char* name : seed_variables) platform::unset_env(name);
    }

    testing_support::TempDir dir;
    // A launcher folder and a working folder of their own, so nothing around the test binary counts.
    LauncherFolders folders() const { return {dir.at("cwd"), dir.at("app"), dir.path()}; }
    std::string data() const { return dir.at("data"); }
    std::string file() const { return dir.at("data/launcher-config.json"); }
    std::string stored() const { return dir.read("data/launcher-config.json"); }
    void store(std::string_view text) const { dir.write("data/launcher-config.json", text); }

    Config load() const {
        auto config = settings::load_config(data(), folders());
        EXPECT_TRUE(config) << config.error().text();
        return config.value_or(Config{});
    }
};

TEST_F(ConfigFile, MissingFileGivesDefaultsWithoutWriting) {
    dir.mkdir("cwd");
    dir.mkdir("app");
    EXPECT_EQ(load(), settings::default_config(data(), folders()));
    EXPECT_FALSE(platform::exists(file()));
    // Also when the data folder itself is missing.
    auto none = settings::load_config(dir.at("nowhere/deeper"), folders());
    ASSERT_TRUE(none);
    EXPECT_EQ(none->paths.cache_dir, dir.at("nowhere/deeper/cache"));
}

TEST_F(ConfigFile, EmptyObjectTakesTheLaunchersRuntimeAndIsRewritten) {
    std::string exe = dir.write("app/sorvane.exe", "");
    store("{}");
    Config c = load();
    EXPECT_EQ(c.paths.keln_exe, exe);
    EXPECT_TRUE(c.launch.workers_reviewed);
    EXPECT_EQ(stored(), *settings::write_config_indented(c) + "\n");
    // A second load finds nothing to change.
    std::string before = stored();
    EXPECT_EQ(load(), c);
    EXPECT_EQ(stored(), before);
}

TEST_F(ConfigFile, LaunchMigrations) {
    const std::string note =
        "launcher: subrender workers moved from an inherited explicit count to Auto: more than 5 workers turn the "
        "game's async compute off (1 + 2n > 12 context slots); Auto still runs 8 when async_compute_enabled is off "
        "in settings.ini\n";
    struct Case {
        std::string launch;
        int workers;
        std::string rt;
        bool note;
        bool rewritten;
    };
    const Case cases[] = {
        {R"("subrenderWorkers":7,"asyncCompute":true)", 0, "hardware", true, true},
        {R"("subrenderWorkers":7,"asyncCompute":false)", 7, "hardware", false, true},
        {R"("subrenderWorkers":3)", 5, "hardware", false, true},  // 3 -> 5, then not above 5
        {R"("subrenderWorkers":12)", 0, "hardware", true, true},  // 12 -> 8 -> Auto
        {R"("subrenderWorkers":3,"workersReviewed":true)", 5, "hardware", false, true},
        {R"("subrenderWorkers":12,"workersReviewed":true)", 8, "hardware", false, true},
        {R"("subrenderWorkers":0,"workersReviewed":true)", 0, "hardware", false, false},
        {R"("rt":"off","workersReviewed":true)", 0, "hardware", false, true},
        {R"("rt":"Hardware","workersReviewed":true)", 0, "hardware", false, true},
    };
    for (const auto& c : cases) {
        std::string text = R"({"launch":{)" + c.launch + "}}";
        store(text);
        ::testing::internal::CaptureStderr();
        Config config = load();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(config.launch.subrender_workers, c.workers) << c.launch;
        EXPECT_TRUE(config.launch.workers_reviewed) << c.launch;
        EXPECT_EQ(config.launch.rt, c.rt) << c.launch;
        EXPECT_EQ(err, c.note ? note : "") << c.launch;
        EXPECT_EQ(stored() != text, c.rewritten) << c.launch;
        if (c.rewritten) {
            EXPECT_EQ(stored(), *settings::write_config_indented(config) + "\n") << c.launch;
        }

        // Loading the result again changes nothing and says nothing.
        std::string after = stored();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(load(), config) << c.launch;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.launch;
        EXPECT_EQ(stored(), after) << c.launch;
    }
}

TEST_F(ConfigFile, AFailedWriteBackKeepsTheFileButReturnsTheMigration) {
    std::string text = R"({"launch":{"console":"xbox","rt":"off","workersReviewed":true}})";
    store(text);
    Config c = load();
    EXPECT_EQ(c.launch.rt, "hardware");
    EXPECT_EQ(c.launch.console, "xbox");
    EXPECT_EQ(stored(), text);
}

TEST_F(ConfigFile, RuntimePathMigration) {
    std::string old_exe = dir.write("rt/KELN.EXE", "");
    std::string current = dir.write("rt/sorvane.exe", "");
    std::string launcher_exe = dir.write("app/sorvane.exe", "");
    struct Case {
        std::string configured;
        std::optional<std::string> folder;
        std::string result;
        bool changed;
    };
    const Case cases[] = {
        {old_exe, dir.at("app"), current, true},                          // older name beside sorvane.exe
        {dir.write("lone/dravik.exe", ""), dir.at("app"), dir.at("lone/dravik.exe"), false},  // exists: kept
        {dir.at("gone/keln.exe"), dir.at("app"), launcher_exe, true},     // missing: the launcher's own
        {dir.at("gone/keln.exe"), std::nullopt, dir.at("gone/keln.exe"), false},
        {"", dir.at("app"), launcher_exe, true},
        {"", dir.at("empty"), "", false},
        {current, dir.at("app"), current, false},
    };
    for (const auto& c : cases) {
        settings::Paths paths;
        paths.keln_exe = c.configured;
        EXPECT_EQ(settings::migrate_runtime_exe_path(paths, c.folder), c.changed) << c.configured;
        EXPECT_EQ(paths.keln_exe, c.result) << c.configured;
    }

    // Through a load: capitals in the older name, the migrated path is written back.
    store(R"({"paths":{"kelnExe":)" + common::json::Value(old_exe).dump() + R"(},"launch":{"workersReviewed":true}})");
    EXPECT_EQ(load().paths.keln_exe, current);
    EXPECT_NE(stored().find(common::json::Value(current).dump()), std::string::npos);
}

TEST_F(ConfigFile, BrokenAndUnreadableFiles) {
    store("\xEF\xBB\xBF{}");
    auto bom = settings::load_config(data(), folders());
    ASSERT_FALSE(bom);
    EXPECT_EQ(bom.error().text(), "Reading " + file() + ": expected value at line 1 column 1");

    store("{\n  \"paths\": {\"gameDir\": 1}\n}");
    EXPECT_EQ(settings::load_config(data(), folders()).error().text(),
              "Reading " + file() + ": invalid type: integer `1`, expected path string at line 2 column 24");

    store("{\"launch\": {}");
    EXPECT_EQ(settings::load_config(data(), folders()).error().text(),
              "Reading " + file() + ": EOF while parsing an object at line 1 column 14");

    testing_support::TempDir other;
    other.mkdir("launcher-config.json");
    auto unreadable = settings::load_config(other.path(), folders());
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().outermost(), "Opening " + other.at("launcher-config.json"));
    EXPECT_NE(unreadable.error().root().find("(os error "), std::string::npos);
}

TEST_F(ConfigFile, WriteValidatesFirstAndLeavesTheOldFile) {
    Config good;
    ASSERT_TRUE(settings::write_config(good, data()));
    EXPECT_EQ(stored(), *settings::write_config_indented(good) + "\n");
    EXPECT_EQ(stored().back(), '\n');
    EXPECT_EQ(stored().substr(0, 14), "{\n  \"paths\": {");

    std::string before = stored();
    Config bad;
    bad.launch.dlss_preset = "F";
    auto refused = settings::write_config(bad, data());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "Choose a supported DLSS preset");
    Config unwritable;
    unwritable.paths.game_dir = "/g\xFF";
    EXPECT_EQ(settings::write_config(unwritable, data()).error().text(), "path contains invalid UTF-8 characters");
    EXPECT_EQ(stored(), before);
}

TEST_F(ConfigFile, ValidationMessagesInOrder) {
    using Change = void (*)(Config&);
    struct Case {
        Change change;
        std::string message;
    };
    // clang-format off
    const Case cases[] = {
        {[](Config&) {}, ""},
        {[](Config& c) { c.launch.console = "Series-X"; }, "Choose a console"},
        {[](Config& c) { c.launch.resolution = "1920x1080"; }, ""},
        {[](Config& c) { c.launch.resolution = "1921x1080"; }, "Choose a supported resolution"},
        {[](Config& c) { c.launch.dlss_preset = "k"; }, "Choose a supported DLSS preset"},
        {[](Config& c) { c.launch.dlss_preset = "M"; }, ""},
        {[](Config& c) { c.launch.dlss_int8 = "auto"; }, "Choose a supported DLSS INT8 mode"},
        {[](Config& c) { c.launch.rt = "software"; }, "Choose a ray tracing mode"},
        {[](Config& c) { c.launch.rt = "off"; }, ""},
        {[](Config& c) { c.launch.mip_bias = std::numeric_limits<float>::infinity(); }, "Mip bias must be a finite number"},
        {[](Config& c) { c.launch.mip_bias = -3.5f; }, ""},
        {[](Config& c) { c.launch.texture_policy = "half"; }, "Choose a supported texture policy"},
        {[](Config& c) { c.launch.rain_barriers = "on"; }, "Choose a supported rain barrier mode"},
        {[](Config& c) { c.launch.subrender_workers = 4; }, "Choose Auto or 5 to 8 subrender workers"},
        {[](Config& c) { c.launch.stream_budget = 0; }, "Stream budget must be a positive number of MB"},
        {[](Config& c) { c.launch.card_budget = 17592186044416ull; }, "Card budget must be a positive number of MB"},
        {[](Config& c) { c.launch.kept_mips_mb = 0; }, "Kept mips budget must be a positive number of MB"},
        {[](Config& c) { c.launch.stream_budget = 17592186044415ull; }, ""},
        {[](Config& c) { c.launch.dstorage_cache_gb = 17179869184ull; }, "DirectStorage cache cap is too large"},
        {[](Config& c) { c.launch.dstorage_cache_gb = 0; }, ""},
        {[](Config& c) { c.theme.preset = "Zinc"; }, "Unknown theme"},
        {[](Config& c) { c.theme.colors = {{"bg", "#12345"}}; }, "Invalid theme color bg"},
        {[](Config& c) { c.theme.colors = {{"fg", "#1234567"}}; }, "Invalid theme color fg"},
        {[](Config& c) { c.theme.colors = {{"glow", "#123456"}}; }, "Invalid theme color glow"},
        {[](Config& c) { c.theme.colors = {{"warn", "#zz0000"}, {"accent", "#AbCdEf"}}; }, "Invalid theme color warn"},
        {[](Config& c) { c.theme.colors = {{"ok", "#00ff00"}, {"accent", "bad"}}; }, "Invalid theme color accent"},
        // The first failing check wins.
        {[](Config& c) { c.launch.rt = "x"; c.launch.console = "x"; c.theme.preset = "x"; }, "Choose a console"},
        // Paths and free-form options are not checked.
        {[](Config& c) { c.paths.game_dir = "relative"; c.launch.ds_lightbar = "rainbow"; }, ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        Config config;
        c.change(config);
        auto result = settings::validate_config(config);
        EXPECT_EQ(result ? std::string() : result.error().text(), c.message) << c.message;
    }
    EXPECT_TRUE(settings::validate_config(settings::default_config(data(), folders())));
}

TEST_F(ConfigFile, FirstStartSearchesTheFoldersAroundTheLauncher) {
    std::string game = dir.mkdir("cwd");
    dir.write("cwd/game_scarlett_master.exe", "");
    std::string bindings = dir.write("cwd/bindings.ini", "");
    std::string game_data = dir.mkdir("cwd/data");
    std::string runtime = dir.write("cwd/bin/sorvane.exe", "");
    dir.mkdir("app");

    Config c = settings::default_config(data(), folders());
    EXPECT_EQ(c.paths.game_dir, game);
    EXPECT_EQ(c.paths.keln_exe, runtime);
    EXPECT_EQ(c.paths.bindings, bindings);
    EXPECT_EQ(c.paths.data_dir, game_data);
    EXPECT_EQ(c.paths.cache_dir, dir.at("data/cache"));
    EXPECT_EQ(c.paths.shader_replace, "");
    EXPECT_EQ(c.launch, settings::default_launch_options());
    EXPECT_EQ(c.theme, settings::Theme{});

    // Nothing found: the data and cache folders of the launcher data folder.
    testing_support::TempDir bare;
    Config empty = settings::default_config(bare.at("d"), {bare.path(), std::nullopt, std::nullopt});
    EXPECT_EQ(empty.paths.game_dir, "");
    EXPECT_EQ(empty.paths.keln_exe, "");
    EXPECT_EQ(empty.paths.bindings, "");
    EXPECT_EQ(empty.paths.data_dir, bare.at("d/data"));
    EXPECT_FALSE(platform::exists(bare.at("d")));
}

TEST_F(ConfigFile, FirstStartTakesTheEnvironmentFirst) {
    dir.write("cwd/game_scarlett_master.exe", "");
    dir.write("cwd/bindings.ini", "");
    dir.mkdir("app");
    platform::set_env("KELN_GAME_DIR", "/env/game");
    platform::set_env("KELN_MNK_BINDINGS", "/env/b.ini");
    platform::set_env("KELN_DATA_DIR", "/env/data");
    platform::set_env("KELN_CACHE_DIR", "/env/cache");
    platform::set_env("KELN_SHADER_REPLACE", "/env/replace");
    Config c = settings::default_config(data(), folders());
    EXPECT_EQ(c.paths, (settings::Paths{"/env/game", "", "/env/data", "/env/cache", "/env/b.ini", "/env/replace"}));

    // An empty variable counts as unset.
    platform::set_env("KELN_GAME_DIR", "");
    platform::set_env("KELN_MNK_BINDINGS", "");
    EXPECT_EQ(settings::default_config(data(), folders()).paths.game_dir, dir.at("cwd"));
    EXPECT_EQ(settings::default_config(data(), folders()).paths.bindings, dir.at("cwd/bindings.ini"));
}

TEST_F(ConfigFile, RuntimeSearchOrder) {
    std::string app_bin_keln = dir.write("app/bin/keln.exe", "");
    dir.write("cwd/sorvane.exe", "");
    const std::optional<std::string> bases[] = {std::nullopt, std::string(), dir.at("app"), dir.at("cwd")};
    EXPECT_EQ(settings::find_runtime_exe(bases), app_bin_keln);
    std::string app_dravik = dir.write("app/dravik.exe", "");
    EXPECT_EQ(settings::find_runtime_exe(bases), app_dravik);
    std::string app_bin_sorvane = dir.write("app/bin/sorvane.exe", "");
    EXPECT_EQ(settings::find_runtime_exe(bases), app_bin_sorvane);
    dir.mkdir("app/sorvane.exe");  // a folder of that name is no executable
    EXPECT_EQ(settings::find_runtime_exe(bases), app_bin_sorvane);
    const std::optional<std::string> none[] = {dir.at("nothing")};
    EXPECT_EQ(settings::find_runtime_exe(none), std::nullopt);
}

}  // namespace
