// The launcher's own commands and the dispatcher, driven through the real launcher-host.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "common/command_args.hpp"
#include "host_session.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace {

using core_tests::error_of;
using core_tests::HostSession;
using core_tests::Value;

TEST(Dispatcher, ArgumentAndNameErrors) {
    HostSession host;
    struct Case {
        std::string cmd;
        Value args;
        std::string error;
    // clang-format off
    } cases[] = {
        {"Bootstrap", Value::object(), "Command Bootstrap not found"},
        {"no_such_command", Value::object(), "Command no_such_command not found"},
        {"load_settings", Value::object(),
         "invalid args `dataDir` for command `load_settings`: command load_settings missing required key dataDir"},
        {"check_path", Value::object(),
         "invalid args `key` for command `check_path`: command check_path missing required key key"},
        {"check_path", {{"key", 1}, {"path", "x"}},
         "invalid args `key` for command `check_path`: invalid type: integer `1`, expected a string"},
        {"check_path", {{"key", "gameDir"}, {"path", nullptr}},
         "invalid args `path` for command `check_path`: invalid type: null, expected a string"},
        {"save_settings", {{"dataDir", "/x"}, {"changes", {{"a", 1}}}},
         "invalid args `changes` for command `save_settings`: invalid type: integer `1`, expected a string"},
        {"save_config", Value::object(),
         "invalid args `config` for command `save_config`: command save_config missing required key config"},
        {"save_config", {{"config", {{"launch", {{"subrenderWorkers", 256}}}}}},
         "invalid args `config` for command `save_config`: invalid value: integer `256`, expected u8"},
        {"list_mods", {{"config", nullptr}},
         "invalid args `config` for command `list_mods`: invalid type: null, expected struct Config"},
        {"open_link", {{"name", "BMC"}}, "Unknown link"},
        {"check_path", {{"key", "GameDir"}, {"path", "/x"}}, "Unknown path field"},
    };
    // clang-format on
    std::vector<std::pair<std::string, Value>> requests;
    for (const auto& c : cases) requests.emplace_back(c.cmd, c.args);
    auto run = host.run(requests);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(error_of(run.reply(int(i + 1))), cases[i].error) << cases[i].cmd << " " << cases[i].args.dump();
}

// A key given twice in a command's arguments is refused as the configuration file's reader refuses it,
// at the top, in a record argument and in a record inside one, for an asynchronous command too; nothing
// runs. (A map, such as `changes`, keeps the later of two equal keys, as the file's `colors` does.)
TEST(Dispatcher, ARepeatedKeyInTheArgumentsIsRefused) {
    HostSession host;
    const std::string config = R"("config":{"paths":{"kelnExe":"/nowhere/sorvane.exe"}})";
    const std::string options = R"("saves":true,"settings":false,"bindings":false,"launcherOptions":false)";
    struct Case {
        std::string args;  // the text of the arguments object of a line {"id": n, "cmd": cmd, "args": args}
        std::string cmd;
        std::string error;
    };
    // clang-format off
    const Case cases[] = {
        {"{" + config + R"(,"sourceDir":"/nowhere","options":{)" + options + R"(,"saves":false}})", "import_from_dravik",
         "invalid args `options` for command `import_from_dravik`: duplicate field `saves`"},
        {R"({"config":{"paths":{"kelnExe":"/a/sorvane.exe"},"paths":{"kelnExe":"/b/sorvane.exe"}}})", "list_mods",
         "invalid args `config` for command `list_mods`: duplicate field `paths`"},
        {R"({"config":{"launch":{"vsync":true,"vsync":false}}})", "save_config",
         "invalid args `config` for command `save_config`: duplicate field `vsync`"},
        {"{" + config + R"(,"name":"a.dll","name":"b.dll"})", "remove_mod",
         "invalid args `name` for command `remove_mod`: duplicate field `name`"},
        {"{" + config + "," + config + R"(,"name":"a.dll"})", "remove_mod",
         "invalid args `config` for command `remove_mod`: duplicate field `config`"},
        {"{" + config + R"(,"console":"a","texture":"b","console":"c"})", "pc_checks",
         "invalid args `console` for command `pc_checks`: duplicate field `console`"},
        {R"({"dataDir":"/nowhere","changes":{"a":"1","a":"2"},"dataDir":"/elsewhere"})", "save_settings",
         "invalid args `dataDir` for command `save_settings`: duplicate field `dataDir`"},
    };
    // clang-format on
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        lines.push_back(R"({"id":)" + std::to_string(i + 1) + R"(,"cmd":")" + cases[i].cmd + R"(","args":)" +
                        cases[i].args + "}");
    auto run = host.run_lines(lines);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(error_of(run.reply(int(i + 1))), cases[i].error) << cases[i].args;
    EXPECT_FALSE(platform::exists(platform::join(host.data_dir(), "launcher-config.json")));
}

TEST(Dispatcher, EveryRequestGetsOneReplyAndIdsAreEchoed) {
    HostSession host;
    auto run = host.run_lines({R"({"id":"a","cmd":"bootstrap","args":{}})", R"({"id":[1,2],"cmd":"nope"})",
                               R"({"id":7,"cmd":"hardware_info","args":{}})"});
    ASSERT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.lines.size(), 3u);
    EXPECT_TRUE(run.reply("a").contains("ok"));
    EXPECT_EQ(error_of(run.reply(Value::array({1, 2}))), "Command nope not found");
    Value hw = run.reply(7)["ok"];
    EXPECT_TRUE(hw.contains("gpu") && hw.contains("vramBytes") && hw.contains("logicalCores") && hw.contains("os"));
}

TEST(Dispatcher, ALineOverTheLimitIsRefusedAndTheNextOneAnswered) {
    HostSession host;
    // Well-formed JSON one byte over the limit (the line feed is not counted).
    std::string oversized = R"({"id":1,"cmd":"check_path","args":{"key":"nope","path":")";
    oversized += std::string(common::max_request_bytes - oversized.size() - 2, 'x') + R"("}})";
    auto run = host.run_lines({oversized, R"({"id":2,"cmd":"check_path","args":{"key":"nope","path":""}})"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[0], (Value{{"id", nullptr}, {"error", "The command message is longer than 64 MiB"}}));
    EXPECT_EQ(error_of(run.reply(2)), "Unknown path field");
}

TEST(Bootstrap, NoFileGivesDefaultsAndWritesNothing) {
    HostSession host;
    Value ok = host.call("bootstrap")["ok"];
    EXPECT_EQ(ok["appVersion"], "0.3.0-pre");
    EXPECT_TRUE(ok["notice"].is_null());
    std::string config_path = platform::join(host.data_dir(), "launcher-config.json");
    EXPECT_EQ(ok["configPath"], config_path);
    EXPECT_FALSE(platform::exists(config_path));
    EXPECT_EQ(ok["definitions"].size(), 114u);
    EXPECT_EQ(ok["defaultLaunch"]["console"], "series-s");
    EXPECT_EQ(ok["config"]["theme"]["preset"], "sunset");
    // The first-start data and cache folders lie in the launcher data folder.
    EXPECT_EQ(ok["config"]["paths"]["dataDir"], platform::join(host.data_dir(), "data"));
    EXPECT_EQ(ok["config"]["paths"]["cacheDir"], platform::join(host.data_dir(), "cache"));
    // Keys in the order the page and the file know them.
    std::vector<std::string> keys;
    for (auto it = ok.begin(); it != ok.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"appVersion", "config", "configPath", "defaultLaunch", "definitions",
                                              "notice"}));
}

// Windows variables are UTF-16: a value that is not UTF-8 cannot be handed to a program there.
#ifndef _WIN32
TEST(Bootstrap, ASeedingVariableThatIsNotUtf8IsIgnoredWithANotice) {
    HostSession host;
    host.env["KELN_CACHE_DIR"] = "/tmp/cache\xff";
    host.env["KELN_SHADER_REPLACE"] = "/tmp/replace";
    Value ok = host.call("bootstrap")["ok"];
    ASSERT_TRUE(ok.is_object());
    EXPECT_EQ(ok["notice"], "KELN_CACHE_DIR is not valid UTF-8 and was ignored");
    EXPECT_EQ(ok["config"]["paths"]["cacheDir"], platform::join(host.data_dir(), "cache"));
    EXPECT_EQ(ok["config"]["paths"]["shaderReplace"], "/tmp/replace");

    // With a configuration file the variables are not read, so nothing is said about them.
    host.dir().write("config/app.sorvane.launcher/launcher-config.json", "{}");
    EXPECT_TRUE(host.call("bootstrap")["ok"]["notice"].is_null());
}
#endif

TEST(Bootstrap, BrokenFileGivesNoticeAndStaysUntouched) {
    HostSession host;
    std::string file = host.dir().write("config/app.sorvane.launcher/launcher-config.json", "{\"paths\": {\n  }\n,,");
    Value ok = host.call("bootstrap")["ok"];
    ASSERT_TRUE(ok["notice"].is_string());
    std::string notice = ok["notice"];
    EXPECT_EQ(notice.rfind("Reading " + file + ": ", 0), 0u) << notice;
    EXPECT_NE(notice.find(" at line 3 column"), std::string::npos) << notice;
    EXPECT_EQ(host.dir().read("config/app.sorvane.launcher/launcher-config.json"), "{\"paths\": {\n  }\n,,");
    EXPECT_EQ(ok["config"]["launch"]["console"], "series-s");
}

TEST(Bootstrap, MigrationsRewriteTheFile) {
    HostSession host;
    host.dir().write("config/app.sorvane.launcher/launcher-config.json",
                     R"({"launch": {"rt": "off", "subrenderWorkers": 3, "workersReviewed": true}})");
    Value ok = host.call("bootstrap")["ok"];
    EXPECT_TRUE(ok["notice"].is_null());
    EXPECT_EQ(ok["config"]["launch"]["rt"], "hardware");
    EXPECT_EQ(ok["config"]["launch"]["subrenderWorkers"], 5);
    std::string written = host.dir().read("config/app.sorvane.launcher/launcher-config.json");
    EXPECT_NE(written.find("\"rt\": \"hardware\""), std::string::npos) << written;
    EXPECT_NE(written.find("\"subrenderWorkers\": 5"), std::string::npos) << written;
    EXPECT_EQ(written.back(), '\n');
}

TEST(SaveConfig, ValidationMessagesAndAWriteThatReadsBack) {
    HostSession host;
    struct Case {
        Value config;
        std::string error;
    } cases[] = {
        {{{"launch", {{"console", "switch"}}}}, "Choose a console"},
        {{{"launch", {{"dlssPreset", "F"}}}}, "Choose a supported DLSS preset"},
        {{{"launch", {{"subrenderWorkers", 3}}}}, "Choose Auto or 5 to 8 subrender workers"},
        {{{"launch", {{"streamBudget", 0}}}}, "Stream budget must be a positive number of MB"},
        {{{"theme", {{"preset", "neon"}}}}, "Unknown theme"},
        {{{"theme", {{"colors", {{"bg", "#12345"}}}}}}, "Invalid theme color bg"},
    };
    std::vector<std::pair<std::string, Value>> requests;
    for (const auto& c : cases) requests.emplace_back("save_config", Value{{"config", c.config}});
    Value good = {{"paths", {{"gameDir", "/games/x"}}}, {"theme", {{"preset", "ember"}}}};
    requests.emplace_back("save_config", Value{{"config", good}});
    requests.emplace_back("bootstrap", Value::object());
    auto run = host.run(requests);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(error_of(run.reply(int(i + 1))), cases[i].error);
    EXPECT_TRUE(run.reply(int(std::size(cases) + 1))["ok"].is_null()) << run.reply(int(std::size(cases) + 1)).dump();
    Value boot = run.reply(int(std::size(cases) + 2))["ok"];
    EXPECT_EQ(boot["config"]["paths"]["gameDir"], "/games/x");
    EXPECT_EQ(boot["config"]["theme"]["preset"], "ember");
}

TEST(Settings, SaveWithBadFolderWritesNothingAndSaveThenLoadAgree) {
    HostSession host;
    host.dir().write("notes.txt", "x");
    std::string bad = host.dir().at("notes.txt/data");
    Value r = host.call("save_settings", {{"dataDir", bad}, {"changes", Value::object()}});
    EXPECT_EQ(error_of(r), host.dir().at("notes.txt") + " is a file");

    // A missing file is created by a save; the reply is what the written text reads back as.
    std::string data = host.dir().mkdir("gamedata");
    std::string ini = platform::join(data, "7952987A", "settings.ini");
    auto run = host.run({{"load_settings", {{"dataDir", data}}},
                         {"save_settings", {{"dataDir", data}, {"changes", {{"upscaler", "dlss"}}}}}});
    EXPECT_EQ(run.reply(1)["ok"], Value::object()) << run.reply(1).dump();
    EXPECT_EQ(run.reply(2)["ok"], (Value{{"upscaler", "dlss"}})) << run.reply(2).dump();
    EXPECT_EQ(platform::read_file(ini).value_or(""), "[picture]\r\nupscaler = dlss\r\n");

    // Saving what the file already says writes nothing: its time stamp stays in the past.
    std::error_code ec;
    std::filesystem::last_write_time(std::filesystem::path(std::u8string(ini.begin(), ini.end())),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20),
                                     ec);
    ASSERT_FALSE(ec) << ec.message();
    auto before = platform::stat(ini)->modified_unix;
    auto again = host.call("save_settings", {{"dataDir", data}, {"changes", {{"upscaler", "dlss"}}}});
    EXPECT_EQ(again["ok"], (Value{{"upscaler", "dlss"}}));
    EXPECT_EQ(platform::stat(ini)->modified_unix, before);
}

TEST(Open, LogsFolderIsCreatedAndOpenedAndLinksGoToTheirAddresses) {
    HostSession host;
    std::string log = core_tests::install_fake_opener(host);
    auto run =
        host.run({{"open_logs", Value::object()}, {"open_link", {{"name", "bmc"}}}, {"open_link", {{"name", "kofi"}}}});
    for (int id = 1; id <= 3; ++id) EXPECT_TRUE(run.reply(id)["ok"].is_null()) << run.reply(id).dump();
    std::string logs = platform::join(host.data_dir(), "logs");
    EXPECT_TRUE(platform::is_folder(logs));
    std::string opened = core_tests::wait_for_lines(log, 3);
    EXPECT_NE(opened.find(logs + "\n"), std::string::npos) << opened;
    // kofi opens the same address as bmc.
    auto first = opened.find("https://");
    ASSERT_NE(first, std::string::npos);
    std::string address = opened.substr(first, opened.find('\n', first) - first);
    EXPECT_NE(opened.find(address, first + address.size()), std::string::npos) << opened;
}

TEST(Open, MissingOpenerIsReportedUnderTheCommandsContext) {
    HostSession host;
    host.env["PATH"] = host.dir().mkdir("emptybin");
    host.env["WINDIR"] = host.dir().at("emptybin");  // where Windows looks for Explorer
    auto run = host.run({{"open_logs", Value::object()}});
    std::string e = error_of(run.reply(1));
    EXPECT_EQ(e.rfind("Opening the logs folder: ", 0), 0u) << e;
    EXPECT_NE(e.find("(os error "), std::string::npos) << e;
}

}  // namespace
