// The launcher's mod commands through the real launcher-host, on small mods folders.

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>

#include "host_session.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/process.hpp"
#include "testing/links.hpp"

namespace {

using core_tests::error_of;
using core_tests::HostSession;
using core_tests::Value;
namespace fs = std::filesystem;

Value config_for(const std::string& keln_exe) { return {{"paths", {{"kelnExe", keln_exe}}}}; }

// A host with a runtime at <tmp>/rt/sorvane.exe; its mods folder is <tmp>/rt/mods.
struct ModHost {
    HostSession host;
    std::string exe = host.dir().write("rt/sorvane.exe", "MZ");
    std::string mods = host.dir().at("rt/mods");
    Value config = config_for(exe);

    Value args(Value more = Value::object()) const {
        more["config"] = config;
        return more;
    }
    Value call(const std::string& cmd, Value more = Value::object()) const { return host.call(cmd, args(more)); }
};

// name:position for each listed mod ("-" for a disabled one), in reply order.
std::vector<std::string> listed(const Value& list) {
    std::vector<std::string> out;
    for (const auto& m : list["mods"])
        out.push_back(m["name"].get<std::string>() + ":" +
                      (m["position"].is_null() ? std::string("-") : std::to_string(m["position"].get<int>())));
    return out;
}

TEST(ModCommands, RuntimePathIsCheckedByEveryCommand) {
    HostSession host;
    std::string folder = host.dir().mkdir("rt");
    const std::vector<std::pair<std::string, Value>> commands = {
        {"list_mods", Value::object()},
        {"add_mod", {{"source", "/x/a.dll"}, {"overwrite", false}}},
        {"remove_mod", {{"name", "a.dll"}}},
        {"move_mod", {{"name", "a.dll"}, {"position", 1}}},
        {"set_mod_enabled", {{"name", "a.dll"}, {"enabled", true}}},
        {"set_mods_off", {{"off", true}}},
        {"open_mods_folder", Value::object()},
    };
    const std::pair<std::string, std::string> cases[] = {
        {"", "Choose an absolute path"},
        {"rt/sorvane.exe", "Choose an absolute path"},
        {folder, "Select the SORVANE executable (sorvane.exe)"},
        {platform::join(folder, "missing.exe"), "Select the SORVANE executable (sorvane.exe)"},
    };
    std::vector<std::pair<std::string, Value>> requests;
    for (const auto& [exe, _] : cases) {
        for (auto [cmd, args] : commands) {
            args["config"] = config_for(exe);
            requests.emplace_back(cmd, args);
        }
    }
    auto run = host.run(requests);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    int id = 1;
    for (const auto& [exe, error] : cases)
        for (const auto& [cmd, _] : commands) EXPECT_EQ(error_of(run.reply(id++)), error) << cmd << " with " << exe;
    EXPECT_EQ(fs::directory_entry(folder).exists() && fs::is_empty(folder), true) << "nothing was created";
}

TEST(ModCommands, FreshInstallListsNothingAndCreatesNothing) {
    ModHost m;
    Value reply = m.call("list_mods");
    ASSERT_TRUE(reply.contains("ok")) << reply.dump();
    EXPECT_EQ(reply["ok"].dump(),
              R"({"dir":)" + Value(m.mods).dump() + R"(,"allOff":false,"envOff":false,"gameFolder":null,"mods":[]})");
    EXPECT_FALSE(platform::exists(m.mods));
}

TEST(ModCommands, MainRoadEveryReplyIsTheFreshList) {
    ModHost m;
    std::string a = m.host.dir().write("dl/a.dll", "aaaa");
    std::string b = m.host.dir().write("dl/B.asi", "bb");
    std::string c = m.host.dir().write("dl/c.dll", "c");
    auto run = m.host.run({
        {"add_mod", m.args({{"source", a}, {"overwrite", false}})},
        {"add_mod", m.args({{"source", b}, {"overwrite", false}})},
        {"add_mod", m.args({{"source", c}, {"overwrite", false}})},
        {"move_mod", m.args({{"name", "C.DLL"}, {"position", 1}})},
        {"set_mod_enabled", m.args({{"name", "a.dll"}, {"enabled", false}})},
        {"set_mods_off", m.args({{"off", true}})},
        {"set_mods_off", m.args({{"off", false}})},
        {"remove_mod", m.args({{"name", "b.asi"}})},
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (int id = 1; id <= 8; ++id) ASSERT_TRUE(run.reply(id).contains("ok")) << id << ": " << run.reply(id).dump();

    // Enabled mods in byte order of their names (B before a), then by the written load order.
    EXPECT_EQ(listed(run.reply(3)["ok"]), (std::vector<std::string>{"B.asi:1", "a.dll:2", "c.dll:3"}));
    EXPECT_EQ(listed(run.reply(4)["ok"]), (std::vector<std::string>{"c.dll:1", "B.asi:2", "a.dll:3"}));
    // The whole reply, keys in order, after disabling a.dll.
    EXPECT_EQ(run.reply(5)["ok"].dump(),
              R"({"dir":)" + Value(m.mods).dump() + R"(,"allOff":false,"envOff":false,"gameFolder":null,"mods":[)" +
                  R"({"name":"c.dll","path":)" + Value(platform::join(m.mods, "c.dll")).dump() +
                  R"(,"kind":"dll","size":1,"enabled":true,"position":1},)" + R"({"name":"B.asi","path":)" +
                  Value(platform::join(m.mods, "B.asi")).dump() +
                  R"(,"kind":"asi","size":2,"enabled":true,"position":2},)" + R"({"name":"a.dll","path":)" +
                  Value(platform::join(m.mods, "disabled", "a.dll")).dump() +
                  R"(,"kind":"dll","size":4,"enabled":false,"position":null}]})");
    // Switching off and on again changes no mod's place or state.
    EXPECT_TRUE(run.reply(6)["ok"]["allOff"].get<bool>());
    EXPECT_FALSE(run.reply(7)["ok"]["allOff"].get<bool>());
    EXPECT_EQ(listed(run.reply(6)["ok"]), listed(run.reply(5)["ok"]));
    EXPECT_EQ(listed(run.reply(7)["ok"]), listed(run.reply(5)["ok"]));
    EXPECT_EQ(listed(run.reply(8)["ok"]), (std::vector<std::string>{"c.dll:1", "a.dll:-"}));
    EXPECT_EQ(m.host.dir().read("rt/mods/removed/B.asi"), "bb");
    EXPECT_FALSE(platform::exists(platform::join(m.mods, "all-off.txt")));
}

TEST(ModCommands, LibraryRefusalsAreTheErrorTextAndOverwriteKeepsThePlace) {
    ModHost m;
    m.host.dir().write("rt/mods/a.dll", "old");
    m.host.dir().write("rt/mods/b.dll", "b");
    m.host.dir().write("rt/mods/load-order.txt", "b.dll\r\na.dll\r\n");
    std::string fresh = m.host.dir().write("dl/a.dll", "new");
    auto run = m.host.run({
        {"add_mod", m.args({{"source", fresh}, {"overwrite", false}})},
        {"add_mod", m.args({{"source", fresh}, {"overwrite", true}})},
        {"move_mod", m.args({{"name", "a.dll"}, {"position", 0}})},
        {"move_mod", m.args({{"name", "zz.dll"}, {"position", 1}})},
        {"remove_mod", m.args({{"name", "x.txt"}})},
        {"set_mod_enabled", m.args({{"name", "nope.dll"}, {"enabled", true}})},
        {"move_mod", m.args({{"name", "a.dll"}, {"position", -1}})},
        {"move_mod", m.args({{"name", "a.dll"}, {"position", 1.5}})},
        {"set_mods_off", m.args({{"off", "yes"}})},
        {"add_mod", m.args({{"source", fresh}})},
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(error_of(run.reply(1)), "a.dll is already installed");
    ASSERT_TRUE(run.reply(2).contains("ok")) << run.reply(2).dump();
    EXPECT_EQ(listed(run.reply(2)["ok"]), (std::vector<std::string>{"b.dll:1", "a.dll:2"}));
    EXPECT_EQ(m.host.dir().read("rt/mods/a.dll"), "new");
    EXPECT_EQ(m.host.dir().read("rt/mods/removed/a.dll"), "old");
    EXPECT_EQ(error_of(run.reply(3)), "positions start at 1");
    EXPECT_EQ(error_of(run.reply(4)), "zz.dll is not an enabled mod");
    EXPECT_EQ(error_of(run.reply(5)), "x.txt is not a mod file name (a .dll or .asi file, without folders)");
    EXPECT_EQ(error_of(run.reply(6)), "there is no mod named nope.dll");
    EXPECT_EQ(error_of(run.reply(7)),
              "invalid args `position` for command `move_mod`: invalid value: integer `-1`, expected u64");
    EXPECT_EQ(error_of(run.reply(8)),
              "invalid args `position` for command `move_mod`: invalid type: floating point `1.5`, expected u64");
    EXPECT_EQ(error_of(run.reply(9)),
              "invalid args `off` for command `set_mods_off`: invalid type: string \"yes\", expected a boolean");
    EXPECT_EQ(error_of(run.reply(10)),
              "invalid args `overwrite` for command `add_mod`: command add_mod missing required key overwrite");
}

TEST(ModCommands, RuntimeInsideTheGameFolder) {
    HostSession host;
    std::string game = host.dir().mkdir("game");
    host.dir().write("game/game_scarlett_master.exe", "MZ");
    std::string exe = host.dir().write("game/rt/sorvane.exe", "MZ");
    std::string mods = platform::join(game, "rt", "mods");
    std::string source = host.dir().write("dl/a.dll", "a");
    auto args = [&](Value more) {
        more["config"] = config_for(exe);
        return more;
    };
    const std::string refusal = mods + " is inside the game folder (" + game +
                                "), links and junctions followed, where Sorvane never writes; keep sorvane.exe and "
                                "its mods in a folder of their own";
    auto run = host.run({
        {"list_mods", args(Value::object())},
        {"add_mod", args({{"source", source}, {"overwrite", false}})},
        {"remove_mod", args({{"name", "a.dll"}})},
        {"move_mod", args({{"name", "a.dll"}, {"position", 1}})},
        {"set_mod_enabled", args({{"name", "a.dll"}, {"enabled", true}})},
        {"set_mods_off", args({{"off", true}})},
        {"open_mods_folder", args(Value::object())},
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_TRUE(run.reply(1).contains("ok")) << run.reply(1).dump();
    EXPECT_EQ(run.reply(1)["ok"]["gameFolder"], game);
    for (int id = 2; id <= 6; ++id) EXPECT_EQ(error_of(run.reply(id)), refusal) << id;
    EXPECT_EQ(error_of(run.reply(7)), "sorvane.exe is inside the game folder, where Sorvane never writes");
    EXPECT_FALSE(platform::exists(mods));

    // An existing mods folder there is opened all the same.
    std::string log = core_tests::install_fake_opener(host);
    host.dir().mkdir("game/rt/mods");
    EXPECT_TRUE(host.call("open_mods_folder", args(Value::object()))["ok"].is_null());
    EXPECT_EQ(core_tests::wait_for_lines(log, 1), mods + "\n");
}

TEST(ModCommands, OpenCreatesTheFolderOnceAndOpensItEachTime) {
    ModHost m;
    std::string log = core_tests::install_fake_opener(m.host);
    auto run = m.host.run({{"open_mods_folder", m.args()}, {"open_mods_folder", m.args()}});
    EXPECT_TRUE(run.reply(1)["ok"].is_null()) << run.reply(1).dump();
    EXPECT_TRUE(run.reply(2)["ok"].is_null()) << run.reply(2).dump();
    EXPECT_TRUE(platform::is_folder(m.mods));
    EXPECT_EQ(core_tests::wait_for_lines(log, 2), m.mods + "\n" + m.mods + "\n");
}

TEST(ModCommands, OpenNeverCreatesTheFolderThroughALinkIntoTheGameFolder) {
    // The runtime folder as configured lies in no game folder, but it is a link to one inside a game folder.
    HostSession host;
    host.dir().write("game/game_scarlett_master.exe", "MZ");
    host.dir().write("game/rt/sorvane.exe", "MZ");
    if (!testing_support::make_folder_link(host.dir().at("game/rt"), host.dir().at("rt")))
        GTEST_SKIP() << testing_support::kNoLinksHere;
    std::string log = core_tests::install_fake_opener(host);
    Value reply = host.call("open_mods_folder", {{"config", config_for(host.dir().at("rt/sorvane.exe"))}});
    std::string e = error_of(reply);
    EXPECT_EQ(e.rfind(host.dir().at("rt/mods") + " is inside the game folder (", 0), 0u) << e;
    EXPECT_FALSE(platform::exists(host.dir().at("game/rt/mods")));
    EXPECT_EQ(platform::read_file(log).value_or("<nothing>"), "<nothing>");
}

TEST(ModCommands, MissingOpenerIsReportedUnderItsContext) {
    ModHost m;
    m.host.env["PATH"] = m.host.dir().mkdir("emptybin");
    m.host.env["WINDIR"] = m.host.dir().at("emptybin");  // where Windows looks for Explorer
    std::string e = error_of(m.call("open_mods_folder"));
    EXPECT_EQ(e.rfind("Opening the mods folder: ", 0), 0u) << e;
}

TEST(ModCommands, NoModsVariableIsReportedAndTheCommandsStillWork) {
    ModHost m;
    m.host.env["KELN_NO_MODS"] = "1";
    std::string a = m.host.dir().write("dl/a.dll", "a");
    auto run = m.host.run({{"list_mods", m.args()}, {"add_mod", m.args({{"source", a}, {"overwrite", false}})}});
    EXPECT_TRUE(run.reply(1)["ok"]["envOff"].get<bool>());
    EXPECT_TRUE(run.reply(2)["ok"]["envOff"].get<bool>());
    EXPECT_EQ(listed(run.reply(2)["ok"]), std::vector<std::string>{"a.dll:1"});
}

// Windows names are UTF-16: no name there is a byte string that is not UTF-8.
#ifndef _WIN32
TEST(ModCommands, PathThatIsNotUtf8CannotBeListed) {
    ModHost m;
    m.host.dir().write("rt/mods/bad\xff.dll", "x");
    EXPECT_EQ(error_of(m.call("list_mods")), "path contains invalid UTF-8 characters");
}

// A name given as the list shows it (U+FFFD for each invalid sequence) picks the one file so shown, so the
// launcher can set such a mod aside; two such files stay refused as ambiguous.
TEST(ModCommands, ModWhoseNameIsNotUtf8IsNamedAsShown) {
    ModHost m;
    m.host.dir().write("rt/mods/bad\xff.dll", "x");
    auto removed = m.call("remove_mod", {{"name", "bad\uFFFD.dll"}});
    EXPECT_EQ(removed["ok"]["mods"], Value::array()) << removed;
    EXPECT_EQ(m.host.dir().read("rt/mods/removed/bad\xff.dll"), "x");

    m.host.dir().write("rt/mods/bad\xfe.dll", "1");
    m.host.dir().write("rt/mods/bad\xfd.dll", "2");
    EXPECT_EQ(error_of(m.call("set_mod_enabled", {{"name", "bad\uFFFD.dll"}, {"enabled", false}})),
              "bad\uFFFD.dll could be any of 2 files whose names are not valid text; rename them");
}
#endif

// The launcher and sorvane-mods change one mods folder at the same time: every mod ends up exactly once,
// where its last command put it.
TEST(ModCommands, LauncherAndModsToolOnOneFolderAtOnce) {
    ModHost m;
    constexpr int kMods = 8;
    std::vector<std::pair<std::string, Value>> requests;
    std::vector<std::vector<std::string>> tool_commands;
    for (int i = 0; i < kMods; ++i) {
        std::string h = "h" + std::to_string(i) + ".dll";
        std::string t = "t" + std::to_string(i) + ".dll";
        requests.emplace_back("add_mod", m.args({{"source", m.host.dir().write("dl/" + h, h)}, {"overwrite", false}}));
        requests.emplace_back("set_mod_enabled", m.args({{"name", h}, {"enabled", i % 2 == 0}}));
        requests.emplace_back("move_mod", m.args({{"name", "h0.dll"}, {"position", 1}}));
        tool_commands.push_back({"--dir", m.mods, "add", m.host.dir().write("dl/" + t, t)});
        tool_commands.push_back({"--dir", m.mods, i % 2 == 0 ? "enable" : "disable", t});
        tool_commands.push_back({"--dir", m.mods, "order", "t0.dll", "1"});
    }
    auto tool = std::async(std::launch::async, [&] {
        int failures = 0;
        for (const auto& args : tool_commands) {
            platform::RunRequest request;
            request.argv = {SORVANE_MODS_EXE};
            request.argv.insert(request.argv.end(), args.begin(), args.end());
            auto ran = platform::run_captured(request);
            if (!ran || ran->exit_code != 0) ++failures;
        }
        return failures;
    });
    auto run = m.host.run(requests);
    EXPECT_EQ(tool.get(), 0);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (size_t id = 1; id <= requests.size(); ++id)
        EXPECT_TRUE(run.reply(int(id)).contains("ok")) << id << ": " << run.reply(int(id)).dump();

    std::map<std::string, std::vector<std::string>> where;  // content -> places holding it
    for (const auto& entry : fs::recursive_directory_iterator(m.mods)) {
        if (!entry.is_regular_file()) continue;
        auto rel = fs::relative(entry.path(), m.mods).generic_string();
        if (rel == "load-order.txt" || rel == ".sorvane-mods.lock") continue;  // the order and the folder lock
        where[platform::read_file(entry.path().string()).value_or("?")].push_back(rel);
    }
    std::map<std::string, std::vector<std::string>> expected;
    for (int i = 0; i < kMods; ++i) {
        for (std::string prefix : {"h", "t"}) {
            std::string name = prefix + std::to_string(i) + ".dll";
            expected[name] = {i % 2 == 0 ? name : "disabled/" + name};
        }
    }
    EXPECT_EQ(where, expected);
}

}  // namespace
