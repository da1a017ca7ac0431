#include "settings/config.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace json = common::json;
using settings::Config;
using settings::LaunchOptions;

namespace {

Config read_text(std::string_view text) {
    auto config = settings::parse_config_text(text);
    EXPECT_TRUE(config) << config.error().text();
    return config.value_or(Config{});
}

std::string text_error(std::string_view text) {
    auto config = settings::parse_config_text(text);
    return config ? std::string("<read>") : config.error().text();
}

std::string value_error(std::string_view text) {
    auto value = json::parse(text);
    EXPECT_TRUE(value);
    auto config = settings::config_from_value(*value);
    return config ? std::string("<read>") : config.error().text();
}

const char* const default_indented =
    R"({
  "paths": {
    "gameDir": "",
    "kelnExe": "",
    "dataDir": "",
    "cacheDir": "",
    "bindings": "",
    "shaderReplace": ""
  },
  "launch": {
    "console": "series-s",
    "resolution": "default",
    "skipIntro": true,
    "streamBudget": null,
    "cardBudget": null,
    "keptMipsMb": null,
    "texturePolicy": null,
    "quadPrewarm": false,
    "rainBarriers": null,
    "dlssPreset": "default",
    "dlssInt8": "off",
    "rt": "hardware",
    "mipBias": null,
    "subrenderWorkers": 0,
    "workersReviewed": true,
    "lazyPipelines": false,
    "perfOverlay": false,
    "ultrawide": false,
    "allowTearing": true,
    "vsync": false,
    "asyncCompute": true,
    "weatherFix": false,
    "dsTriggers": true,
    "dsTriggerStrength": "strong",
    "dsLightbar": "dynamic",
    "dsHaptics": true,
    "dstorageCacheGb": null,
    "useMfgUnlocker": true,
    "mfgUnlocker": ""
  },
  "theme": {
    "preset": "sunset",
    "colors": {}
  }
})";

TEST(ConfigModel, DefaultsAndTheirWrittenForm) {
    Config empty = read_text("{}");
    EXPECT_EQ(empty, Config{});
    EXPECT_TRUE(empty.launch.workers_reviewed);
    EXPECT_EQ(empty.launch, settings::default_launch_options());
    EXPECT_EQ(*settings::write_config_indented(empty), default_indented);
    // What is written reads back equal.
    EXPECT_EQ(read_text(default_indented), empty);

    Config bare_launch = read_text(R"({"launch":{}})");
    EXPECT_FALSE(bare_launch.launch.workers_reviewed);
    bare_launch.launch.workers_reviewed = true;
    EXPECT_EQ(bare_launch.launch, settings::default_launch_options());
}

TEST(ConfigModel, FullRoundTrip) {
    Config c;
    c.paths = {"/g", "/g/sorvane.exe", "/d", "/c", "/b.ini", "/s\xC3\xA9"};
    c.launch.console = "series-x";
    c.launch.stream_budget = 4096;
    c.launch.dstorage_cache_gb = 0;
    c.launch.texture_policy = "vram";
    c.launch.mip_bias = 0.135f;
    c.launch.subrender_workers = 7;
    c.launch.mfg_unlocker = "/u/MFGUnlocker.dll";
    c.theme.colors = {{"bg", "#000000"}, {"accent", "#ff00AA"}};
    auto text = settings::write_config_indented(c);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\"mipBias\": 0.135,"), std::string::npos);
    EXPECT_LT(text->find("\"accent\""), text->find("\"bg\""));
    EXPECT_EQ(read_text(*text), c);
    auto compact = settings::write_config_compact(c);
    ASSERT_TRUE(compact);
    EXPECT_EQ(read_text(*compact), c);
    auto value = settings::config_to_value(c);
    ASSERT_TRUE(value);
    EXPECT_EQ(*settings::config_from_value(*value), c);
}

TEST(ConfigModel, CompactFormHasNoWhitespaceOutsideText) {
    Config c;
    c.paths.game_dir = "/games/with space";
    c.theme.colors = {{"fg", "#ffffff"}};
    auto compact = settings::write_config_compact(c);
    ASSERT_TRUE(compact);
    std::string outside = *compact;
    auto at = outside.find("with space");
    ASSERT_NE(at, std::string::npos);
    outside.erase(at, 10);
    EXPECT_EQ(outside.find_first_of(" \t\r\n"), std::string::npos) << *compact;
    EXPECT_EQ(compact->substr(0, 21), R"({"paths":{"gameDir":")");
    EXPECT_EQ(*settings::write_launch_options_compact(settings::default_launch_options()),
              json::write_compact(json::parse(default_indented)->at("launch")));
}

TEST(ConfigModel, NullAndTypeRules) {
    struct Case {
        std::string text;
        std::string message;  // as read from a value (no position)
    };
    const Case cases[] = {
        {R"({"launch":{"mipBias":null,"texturePolicy":null,"streamBudget":null}})", "<read>"},
        {R"({"launch":{"console":null}})", "invalid type: null, expected a string"},
        {R"({"launch":{"skipIntro":null}})", "invalid type: null, expected a boolean"},
        {R"({"launch":{"subrenderWorkers":null}})", "invalid type: null, expected u8"},
        {R"({"paths":{"gameDir":null}})", "invalid type: null, expected path string"},
        {R"({"launch":{"mfgUnlocker":5}})", "invalid type: integer `5`, expected path string"},
        {R"({"launch":{"subrenderWorkers":3}})", "<read>"},
        {R"({"launch":{"subrenderWorkers":256}})", "invalid value: integer `256`, expected u8"},
        {R"({"launch":{"streamBudget":-1}})", "invalid value: integer `-1`, expected u64"},
        {R"({"launch":{"streamBudget":1.5}})", "invalid type: floating point `1.5`, expected u64"},
        {R"({"launch":{"cardBudget":1e2}})", "invalid type: floating point `100.0`, expected u64"},
        {R"({"launch":{"texturePolicy":1}})", "invalid type: integer `1`, expected a string"},
        {R"({"launch":{"mipBias":"1"}})", "invalid type: string \"1\", expected f32"},
        {R"({"launch":{"mipBias":2}})", "<read>"},
        {R"({"launch":{"console":"xbox","dlssPreset":"Z"},"theme":{"colors":{"nope":"bad"}}})", "<read>"},
        {R"({"theme":{"colors":[]}})", "invalid type: sequence, expected a map"},
        {R"({"theme":{"colors":{"bg":1}}})", "invalid type: integer `1`, expected a string"},
        {R"([])", "invalid type: sequence, expected struct Config"},
        {R"({"paths":3})", "invalid type: integer `3`, expected struct Paths"},
        {R"({"launch":"x"})", "invalid type: string \"x\", expected struct LaunchOptions"},
        {R"({"theme":null})", "invalid type: null, expected struct Theme"},
        {R"({"launch":{"extra":{"deep":[1,2]},"vsync":true},"other":1})", "<read>"},
    };
    for (const auto& c : cases) EXPECT_EQ(value_error(c.text), c.message) << c.text;
    // The same failures from text carry the position of the offending value.
    EXPECT_EQ(text_error("{\"launch\": {\n  \"console\": null}}"),
              "invalid type: null, expected a string at line 2 column 14");
}

TEST(ConfigModel, TextOnlyRules) {
    EXPECT_EQ(text_error("{\"launch\": {\n  \"vsync\": true,\n    \"vsync\": false}}"),
              "duplicate field `vsync` at line 3 column 5");
    EXPECT_EQ(text_error(R"({"paths":{},"paths":{}})"), "duplicate field `paths` at line 1 column 13");
    EXPECT_EQ(text_error("{} x"), "trailing characters at line 1 column 4");
    EXPECT_EQ(text_error("{}  \n\t "), "<read>");
    EXPECT_EQ(text_error("\xEF\xBB\xBF{}"), "expected value at line 1 column 1");
    // Repeated colours keep the later value; unknown keys may repeat.
    Config c = read_text(R"({"theme":{"colors":{"bg":"#111111","bg":"#222222"}},"x":1,"x":2})");
    EXPECT_EQ(c.theme.colors.at("bg"), "#222222");
}

TEST(ConfigModel, UnknownKeysAreNotWrittenBack) {
    Config c = read_text(R"({"launch":{"legacyThing":true,"vsync":true}})");
    EXPECT_TRUE(c.launch.vsync);
    EXPECT_EQ(settings::write_config_compact(c)->find("legacyThing"), std::string::npos);
}

TEST(ConfigModel, MipBiasForms) {
    struct Case {
        std::string input;
        std::string written;
    };
    const Case cases[] = {
        {"1e39", "null"}, {"-1e39", "null"}, {"0.135", "0.135"}, {"-0.5", "-0.5"}, {"2", "2.0"}, {"null", "null"},
    };
    for (const auto& c : cases) {
        Config config = read_text(R"({"launch":{"mipBias":)" + c.input + "}}");
        auto written = settings::launch_options_to_value(config.launch);
        ASSERT_TRUE(written);
        EXPECT_EQ(json::write_compact(written->at("mipBias")), c.written) << c.input;
    }
    Config inf = read_text(R"({"launch":{"mipBias":1e39}})");
    ASSERT_TRUE(inf.launch.mip_bias);
    EXPECT_TRUE(std::isinf(*inf.launch.mip_bias));
    inf.launch.mip_bias = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(settings::write_config_compact(inf)->find(R"("mipBias":null)"), std::string::npos);
}

TEST(ConfigModel, PathsThatAreNotUtf8CannotBeWritten) {
    Config c;
    c.paths.cache_dir = "/cache/\xFF";
    EXPECT_EQ(settings::write_config_indented(c).error().text(), "path contains invalid UTF-8 characters");
    Config d;
    d.launch.mfg_unlocker = "/x\xC3";
    EXPECT_EQ(settings::write_config_compact(d).error().text(), "path contains invalid UTF-8 characters");
    EXPECT_FALSE(settings::launch_options_to_value(d.launch));
}

}  // namespace
