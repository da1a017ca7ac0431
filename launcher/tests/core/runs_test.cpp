// Runs of the stand-in runtime through the real launcher-host: start, output batches, launcher.log, stop,
// the diagnosis of failed exits and the refusals of start_process.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/text.hpp"
#include "host_session.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/process.hpp"
#include "testing/run_folders.hpp"

namespace {

using core_tests::error_of;
using core_tests::HostRun;
using core_tests::HostSession;
using core_tests::LiveHost;
using core_tests::Value;

struct RunSetup {
    HostSession host;
    std::string runtime, game, data, cache, exe, script, record;

    RunSetup() {
        const auto& d = host.dir();
        auto f = testing_support::make_run_folders(d);
        runtime = f.runtime;
        game = f.game;
        data = f.data;
        cache = f.cache;
        exe = f.exe;
        (void)platform::remove_file(exe);
        EXPECT_TRUE(platform::copy_file_new(SORVANE_STANDIN_EXE, exe));
        EXPECT_TRUE(platform::set_executable(exe));
        script = d.at("script.txt");
        record = d.at("record.jsonl");
        host.env["STANDIN_SCRIPT"] = script;
        set_script("");
    }
    void set_script(const std::string& lines) const { host.dir().write("script.txt", lines); }

    Value config() const {
        return {{"paths", {{"gameDir", game}, {"kelnExe", exe}, {"dataDir", data}, {"cacheDir", cache}}}};
    }
    Value start_args(const std::string& kind, const Value& changes = Value::object()) const {
        return {{"config", config()}, {"kind", kind}, {"changes", changes}};
    }
    HostRun run(const std::string& kind) const { return host.run({{"start_process", start_args(kind)}}); }

    std::string launcher_log() const { return host.dir().read("config/app.sorvane.launcher/logs/launcher.log"); }
    std::vector<Value> calls() const { return testing_support::read_json_lines(record); }
};

std::vector<Value> statuses(const HostRun& run) {
    std::vector<Value> out;
    for (const auto& e : run.events())
        if (e["event"] == "process-status") out.push_back(e["payload"]);
    return out;
}

std::vector<std::string> messages(const HostRun& run) {
    std::vector<std::string> out;
    for (const auto& s : statuses(run)) out.push_back(s["message"].get<std::string>());
    return out;
}

// "source:text" of every process-log line.
std::vector<std::string> log_lines(const HostRun& run) {
    std::vector<std::string> out;
    for (const auto& e : run.events())
        if (e["event"] == "process-log")
            for (const auto& l : e["payload"])
                out.push_back(l["source"].get<std::string>() + ":" + l["text"].get<std::string>());
    return out;
}

TEST(Runs, PlayStartsStreamsAndFinishes) {
    RunSetup s;
    s.set_script("record " + s.record + "\nout first\nerr warn: one\nout \nerrraw no line feed\n");
    auto run = s.run("play");
    EXPECT_EQ(run.reply(1)["ok"], Value(nullptr));
    auto st = statuses(run);
    ASSERT_EQ(st.size(), 3u);
    EXPECT_EQ(st[0].dump(),
              R"({"kind":"play","active":true,"message":"Starting Play","done":null,"total":null,"failed":false})");
    EXPECT_EQ(st[1]["message"], "Game running");
    EXPECT_EQ(st[2].dump(),
              R"({"kind":"play","active":false,"message":"Play finished","done":null,"total":null,"failed":false})");

    auto lines = log_lines(run);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines.front(), "launcher:Play \u2022 " + s.exe);
    EXPECT_EQ(lines.back(), "launcher:Play finished");
    std::vector<std::string> out(lines.begin() + 1, lines.end() - 1);
    std::sort(out.begin(), out.end());  // the two streams interleave freely
    EXPECT_EQ(out, (std::vector<std::string>{"stderr:no line feed", "stderr:warn: one", "stdout:", "stdout:first"}));

    // launcher.log: one line per log line, the final message last; runs append.
    std::string log = s.launcher_log();
    EXPECT_TRUE(log.starts_with("[launcher] Play \u2022 " + s.exe + "\n")) << log;
    EXPECT_TRUE(log.ends_with("[launcher] Play finished\n")) << log;
    // Each stream's lines in their order; a stderr line may stand between them.
    const auto first = log.find("[stdout] first\n");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("[stdout] \n", first), std::string::npos) << log;
    s.run("play");
    EXPECT_EQ(s.launcher_log().size(), 2 * log.size());

    // The runtime ran in its folder with the argv and environment of the command.
    auto calls = s.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["cwd"], s.runtime);
    EXPECT_EQ(calls[0]["argv"], (Value{s.exe, "run", platform::join(s.game, "game_scarlett_master.exe"), "--execute",
                                       "--console", "series-s", "--", "-skipToIIS"}));
    EXPECT_EQ(calls[0]["env"]["KELN_DATA_DIR"], s.data);
    EXPECT_EQ(calls[0]["env"]["STANDIN_SCRIPT"], s.script);
}

TEST(Runs, TheLauncherEnvironmentIsCleanedBeforeTheRuntimeSeesIt) {
    RunSetup s;
    s.host.env["keln_game_dir"] = "/inherited";
    s.host.env["KELN_RESOLUTION"] = "800x600";
    s.host.env["KELN_NO_MODS"] = "1";
    s.set_script("record " + s.record + "\n");
    s.run("play");
    auto env = s.calls().at(0)["env"];
    EXPECT_FALSE(env.contains("keln_game_dir"));
    EXPECT_EQ(env["KELN_GAME_DIR"], s.game);
    EXPECT_FALSE(env.contains("KELN_RESOLUTION"));
    EXPECT_EQ(env["KELN_NO_MODS"], "1");
    EXPECT_EQ(env["NO_COLOR"], "1");
}

TEST(Runs, ShadersFallBackToCompatibilityModeWithProgress) {
    RunSetup s;
    s.set_script("record " + s.record +
                 "\n1: out PROGRESS 2/8\n1: err error: unrecognized subcommand 'prepare-shaders'\n1: exit 2\n"
                 "2: out programs 5 translated of 10 (cached)\n2: out done\n");
    auto run = s.run("shaders");
    auto st = statuses(run);
    EXPECT_EQ(messages(run), (std::vector<std::string>{"Starting Prepare Shaders", "Preparing shaders", "PROGRESS 2/8",
                                                       "Translating shaders in compatibility mode",
                                                       "programs 5 translated of 10 (cached)",
                                                       "Shader translation finished in compatibility mode"}));
    EXPECT_EQ(st[2]["done"], 2);
    EXPECT_EQ(st[3]["done"], nullptr);  // cleared for the fallback
    EXPECT_EQ(st.back()["done"], 5);
    EXPECT_EQ(st.back()["total"], 10);
    EXPECT_FALSE(st.back()["failed"].get<bool>());
    auto calls = s.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["argv"], (Value{s.exe, "prepare-shaders", s.game, "--pipelines"}));
    EXPECT_EQ(calls[1]["argv"], (Value{s.exe, "translate", s.game, "--pipelines"}));
    EXPECT_NE(s.launcher_log().find("[launcher] This KELN build uses translate --pipelines. Compatibility mode reports "
                                    "shader and pipeline results, and may leave the gameplay cache unchanged.\n"),
              std::string::npos);
}

TEST(Runs, FailedExitsAreDiagnosed) {
    struct Case {
        std::string kind;
        std::string script;
        std::string crash_log;  // written fresh into the data folder
        std::string message;
    };
    // clang-format off
    const Case cases[] = {
        {"play", "exit 3", "", "Play ended with exit code 3 (0x00000003)"},
        {"shaders", "exit 78", "", "Unsupported GPU (exit 78): Your GPU does not support DirectX 12 Hardware Ray Tracing (DXR), which GTA VI requires (RTX 20-series / RX 6000-series or newer)."},
        {"play", "signal SEGV", "", "Crash (0xC0000005 access violation): Try disabling Built-in MFG-Unlocker in Settings -> Upscaling, ensure Windows pagefile is System Managed, and check crashes.log in Open Logs Folder."},
        {"play", "signal SEGV", "x AMDXC64.dll+0x10\n", "Crash (0xC0000005 in AMD shader compiler): Update your AMD Radeon driver, delete the cache folder, and try Series S."},
        {"play", "signal ABRT", "", "SORVANE stopped unexpectedly (0xC0000409). Check Console \u2192 Open Logs Folder for the final error before restarting."},
        {"play", "signal TRAP", "+0x2219650", "Game Assertion (0x80000003): Series S does not support Native/DLAA upscaler mode. Set Upscaler Mode to Quality or Performance."},
        {"shaders", "signal FPE", "", "Prepare Shaders ended with exit code -1073741676 (0xc0000094)"},
        {"play", "err thread 'main' panicked at src/gpu.rs:10: bad state\nexit 101", "",
         "Play stopped on an internal SORVANE error (0x00000065): panicked at src/gpu.rs:10: bad state. Check for updates or report it on GitHub with your logs (Console \u2192 Open Logs Folder)."},
        {"play", "err present failed; DXGI_REMOVAL_REASON=0x887A0006\nsignal SEGV", "",
         "DXGI_ERROR_DEVICE_HUNG 0x887A0006 (process exit 0xC0000005). Please keep the latest log from Console \u2192 Open Logs Folder. Include the error, GPU, driver version, Frame Generation setting and scene in your report. Redact personal paths."},
        {"play", "err keln: unhandled exception: out of memory\nexit 1", "os error 1455",
         "Windows ran out of virtual memory / pagefile (os error 1455): Your Windows commit limit was exhausted. Set Windows pagefile to System Managed in PC Setup (with 20+ GB free on your Windows drive), close heavy background apps, and restart Windows."},
    };
    // clang-format on
    for (const auto& c : cases) {
        RunSetup s;
        s.set_script(c.script + "\n");
        if (!c.crash_log.empty()) s.host.dir().write("gamedata/7952987A/crashes.log", c.crash_log);
        auto run = s.run(c.kind);
        auto st = statuses(run);
        ASSERT_FALSE(st.empty()) << c.script;
        EXPECT_EQ(st.back()["message"], c.message) << c.script;
        EXPECT_TRUE(st.back()["failed"].get<bool>()) << c.script;
        EXPECT_TRUE(s.launcher_log().ends_with("[launcher] " + c.message + "\n")) << c.script;
    }
}

TEST(Runs, StartRefusalsSendNoEvent) {
    RunSetup s;
    // A second start while the first run is active is refused; the first run goes on to its end. The
    // runtime ends only once the test lets it, so the first run is active whatever the timing.
    const std::string go = s.host.dir().at("go");
    s.set_script("wait-for " + go + "\n");
    {
        LiveHost live(s.host);
        EXPECT_EQ(live.reply(live.send("start_process", s.start_args("shaders")))["ok"], Value(nullptr));
        EXPECT_EQ(error_of(live.reply(live.send("start_process", s.start_args("play")))),
                  "An operation is already running");
        s.host.dir().write("go", "");
        auto final = live.wait_for([](const Value& l) {
            return l.contains("event") && l["event"] == "process-status" && !l["payload"]["active"].get<bool>();
        });
        EXPECT_EQ(final["payload"]["message"], "Prepare Shaders finished");
    }

    // A kind spelled as its label is refused by the argument reader: nothing is written, no event.
    Value bad = s.start_args("Play", {{"upscaler_mode", "quality"}});
    auto refused = s.host.run({{"start_process", bad}});
    EXPECT_EQ(error_of(refused.reply(1)),
              "invalid args `kind` for command `start_process`: unknown variant `Play`, "
              "expected one of `play`, `shaders`, `profile`");
    EXPECT_TRUE(refused.events().empty());
    EXPECT_FALSE(platform::exists(platform::join(s.data, "7952987A", "settings.ini")));

    // A path the run cannot use is the reply; the logs folder that cannot be made is the system's error alone.
    Value no_exe = s.start_args("play");
    no_exe["config"]["paths"]["kelnExe"] = "sorvane.exe";
    auto r = s.host.run({{"start_process", no_exe}});
    EXPECT_EQ(error_of(r.reply(1)), "Choose an absolute path");
    EXPECT_TRUE(r.events().empty());
    (void)platform::remove_tree(platform::join(s.host.data_dir(), "logs"));
    s.host.dir().write("config/app.sorvane.launcher/logs", "a file");
    r = s.host.run({{"start_process", s.start_args("profile")}, {"stop_process", Value::object()}});
    EXPECT_EQ(error_of(r.reply(1)), core_tests::folder_over_file_error());
    EXPECT_EQ(r.reply(2)["ok"], Value(nullptr));
    EXPECT_TRUE(r.events().empty());
}

TEST(Runs, OnlyPlayAppliesTheSettingsChanges) {
    RunSetup s;
    const Value changes = {{"upscaler_mode", "quality"}};
    s.host.run(
        {{"start_process", s.start_args("shaders", changes)}, {"start_process", s.start_args("profile", changes)}});
    EXPECT_FALSE(platform::exists(platform::join(s.data, "7952987A", "settings.ini")));
    auto run = s.host.run({{"start_process", s.start_args("play", changes)}});
    EXPECT_EQ(run.reply(1)["ok"], Value(nullptr));
    EXPECT_NE(s.host.dir().read("gamedata/7952987A/settings.ini").find("upscaler_mode"), std::string::npos);
}

TEST(Runs, StopEndsTheRunWithTheKindsStopMessage) {
    struct Case {
        std::string kind;
        std::string message;
    };
    for (const auto& c :
         {Case{"play", "Game stopped"}, Case{"shaders", "Operation canceled"}, Case{"profile", "Operation canceled"}}) {
        RunSetup s;
        // The runtime ignores the polite signals; the stop must end it all the same.
        s.set_script("ignore-term\nout ready\nsleep 30000\n");
        LiveHost live(s.host);
        EXPECT_EQ(live.reply(live.send("start_process", s.start_args(c.kind)))["ok"], Value(nullptr));
        auto ready = live.wait_for([](const Value& l) {
            return l.contains("event") && l["event"] == "process-log" && l["payload"][0]["text"] == "ready";
        });
        ASSERT_FALSE(ready.is_null()) << c.kind;
        EXPECT_EQ(live.reply(live.send("stop_process"))["ok"], Value(nullptr));
        auto final = live.wait_for([](const Value& l) {
            return l.contains("event") && l["event"] == "process-status" && !l["payload"]["active"].get<bool>();
        });
        EXPECT_EQ(final["payload"]["message"], c.message);
        EXPECT_FALSE(final["payload"]["failed"].get<bool>());
        // Idle again: a new run may start.
        live.send("start_process", s.start_args(c.kind));
        auto again = live.wait_for([](const Value& l) { return l.contains("id") && l["id"] == 3; });
        EXPECT_EQ(again["ok"], Value(nullptr));
        live.send("stop_process");
    }
}

}  // namespace
