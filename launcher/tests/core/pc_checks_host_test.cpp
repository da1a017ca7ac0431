// pc_checks and pc_fix through the real launcher-host, with stand-ins for reg.exe, tasklist.exe and
// powershell.exe on PATH: copies of a small program that records its arguments and answers from fixture
// files laid out like the real programs' output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <fmt/format.h>

#include "common/text.hpp"
#include "host_session.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/process.hpp"

namespace {

using core_tests::HostRun;
using core_tests::HostSession;
using core_tests::Value;
using Call = std::vector<std::string>;

constexpr std::string_view memory_key = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management";
constexpr std::string_view preferences_key = "HKCU\\Software\\Microsoft\\DirectX\\UserGpuPreferences";

// Fixture file names: a registry value name or a drive with '/', '\' and ':' made '_'.
std::string fixture_name(std::string text) {
    for (auto& c : text)
        if (c == '/' || c == '\\' || c == ':') c = '_';
    return text;
}

// How an installed stand-in behaves: like the program, from the answer files; refusing; or hanging.
enum class Behaviour { answer, fail, hang };

// The stand-ins of one host session: copies of the fake-windows-tool program under the programs' names,
// in a folder that is the host's whole PATH (so the system's own programs of those names are not found).
class FakeWindowsTools {
public:
    explicit FakeWindowsTools(HostSession& host)
        : host_(host), bin_(host.dir().mkdir("fakebin")), answers_(host.dir().mkdir("answers")),
          log_(host.dir().at("calls.log")) {
        host.path_prefix.push_back(bin_);
        host.inherit_path = false;
    }

    void install(const std::string& program, Behaviour behaviour) const {
        const std::string exe = platform::join(bin_, program);
        (void)platform::remove_file(exe);
        EXPECT_TRUE(platform::copy_file_new(FAKE_WINDOWS_TOOL_EXE, exe));
        EXPECT_TRUE(platform::set_executable(exe));
        const char* mode = behaviour == Behaviour::answer ? "answer" : behaviour == Behaviour::fail ? "fail" : "hang";
        host_.dir().write("fakebin/" + program + ".mode", std::string(mode) + "\n" + answers_ + "\n" + log_ + "\n");
    }
    void install_all() const {
        for (const char* program : {"reg.exe", "tasklist.exe", "powershell.exe"}) install(program, Behaviour::answer);
    }
    void answer(const std::string& file, const std::string& text) const { host_.dir().write("answers/" + file, text); }
    // What reg.exe query prints for one value.
    void registry(std::string_view key, const std::string& name, std::string_view type, std::string_view data) const {
        answer("reg-" + fixture_name(name), fmt::format("\r\n{}\r\n    {}    {}    {}\r\n\r\n", key, name, type, data));
    }
    void free_bytes(const std::string& drive_name, std::uint64_t bytes) const {
        answer("free-" + fixture_name(drive_name), std::to_string(bytes) + "\r\n");
    }

    std::vector<Call> calls(std::string_view program) const {
        std::vector<Call> out;
        auto text = platform::read_file(log_).value_or("");
        for (auto line : common::split(text, '\n')) {
            if (line.empty()) continue;
            auto fields = common::split(line, '\x1f');
            if (fields[0] != program) continue;
            out.emplace_back(fields.begin() + 1, fields.end());
        }
        return out;
    }

private:
    HostSession& host_;
    std::string bin_, answers_, log_;
};

constexpr std::uint64_t gib = 1ull << 30;

Value find_card(const Value& cards, std::string_view id) {
    for (const auto& c : cards)
        if (c["id"] == id) return c;
    return Value();
}
std::string card_line(const Value& cards, std::string_view id) {
    auto c = find_card(cards, id);
    if (c.is_null()) return "<none>";
    return c["status"].get<std::string>() + " | " + c["detail"].get<std::string>() + " | " +
           (c["fix"].is_null() ? std::string("-") : c["fix"].get<std::string>());
}

Value checks_args(const Value& paths, const char* console = "series-s", const char* texture = "default") {
    return {{"config", {{"paths", paths}}}, {"console", console}, {"texture", texture}};
}

Value reply_value(const HostRun& run, int id) {
    auto r = run.reply(id);
    if (r.contains("ok")) return r["ok"];
    ADD_FAILURE() << "reply " << id << ": " << r.dump();
    return Value();
}

std::string error_of(const HostRun& run, int id) {
    auto r = run.reply(id);
    return r.contains("error") ? r["error"].get<std::string>() : "<ok> " + r.dump();
}

TEST(PcChecksHost, CardsFromTheStandIns) {
    HostSession host;
    FakeWindowsTools tools(host);
    tools.install_all();
    const auto keln = host.dir().write("KELN/sorvane.exe", "");
    const auto game = host.dir().mkdir("game");
    host.dir().write("game/appdata0.rpf", "");
    host.dir().write("KELN/shader-replace/002e93a6cc2aa355.compute.dxil", "");
    host.dir().write("KELN/shader-replace/readme.txt", "");
#ifdef _WIN32
    // A drive of its own (it need not exist: only its free space is asked for), apart from C: and D:.
    const std::string cache = "Q:\\shader cache", cache_drive = "Q";
#else
    const std::string cache = host.dir().mkdir("cache"), cache_drive = "/";
#endif

    tools.registry(memory_key, "PagingFiles", "REG_MULTI_SZ", "?:\\pagefile.sys");
    tools.registry(memory_key, "ExistingPageFiles", "REG_MULTI_SZ", "\\??\\C:\\pagefile.sys\\0\\??\\D:\\pagefile.sys");
    tools.free_bytes("C", 5 * gib);
    tools.free_bytes("D", 39 * gib / 2);  // 19.5 GiB
    tools.free_bytes(cache_drive, 21 * gib);
    tools.answer("tasklist",
                 "\r\n\"System Idle Process\",\"0\",\"Services\",\"0\",\"8 K\"\r\n"
                 "\"reWASDEngine.exe\",\"612\",\"Services\",\"0\",\"12,040 K\"\r\n"
                 "\"DS4Windows.exe\",\"4242\",\"Console\",\"1\",\"80,120 K\"\r\n"
                 "\"reWASD.exe\",\"4243\",\"Console\",\"1\",\"30,000 K\"\r\n"
                 "\"MSIAfterburner.exe\",\"5000\",\"Console\",\"1\",\"9,000 K\"\r\n");

    auto run = host.run({{"pc_checks", checks_args({{"kelnExe", keln}, {"gameDir", game}, {"cacheDir", cache}})}});
    auto cards = reply_value(run, 1);
    ASSERT_TRUE(cards.is_array()) << cards.dump();
    EXPECT_EQ(cards.front()["id"], "gpu");
    EXPECT_EQ(cards.back()["id"], "memory");
    EXPECT_EQ(
        card_line(cards, "pagefile"),
        "warn | System managed, but only 19.5 GB free on D: \u2014 Windows needs ~20 GB free to grow the pagefile "
        "or the game can crash with os error 1455. | -");
    EXPECT_EQ(card_line(cards, "gamefiles"),
              "bad | Missing: data\\ttdb\\graphics\\ttdb_graphics.ttpf. Re-copy your game dump. | -");
    EXPECT_EQ(card_line(cards, "shaders"),
              "warn | Found 1 unrecognized extra file(s) in shader-replace. Clean them so only SORVANE's shipped "
              "shaders remain. | Remove foreign shaders");
    EXPECT_EQ(card_line(cards, "remappers"),
              "warn | DS4Windows, reWASD running: it can swap triggers and bumpers or send each button twice. Close it "
              "while playing (SORVANE reads Xbox, PlayStation and most pads directly). | -");
    EXPECT_EQ(card_line(cards, "overlays"),
              "warn | MSI Afterburner running: its overlay can crash Frame Generation or cost frames. Close it if you "
              "have problems. | -");
    auto memory = find_card(cards, "memory")["detail"].get<std::string>();
    EXPECT_TRUE(memory.ends_with("21 GB free on the shader cache drive.")) << memory;
    std::vector<std::string> keys;
    const auto pagefile = find_card(cards, "pagefile");
    for (const auto& [key, value] : pagefile.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "status", "detail", "fix", "admin", "reboot"}));

    EXPECT_EQ(tools.calls("tasklist.exe"), (std::vector<Call>{{"/FO", "CSV", "/NH"}}));
    auto reg = tools.calls("reg.exe");
    for (const Call& want : {Call{"query", std::string(memory_key), "/v", "PagingFiles"},
                             Call{"query", std::string(memory_key), "/v", "ExistingPageFiles"}})
        EXPECT_NE(std::find(reg.begin(), reg.end(), want), reg.end()) << want[3];
    auto ps = tools.calls("powershell.exe");
    for (const std::string& drive : {std::string("C"), std::string("D"), cache_drive}) {
        Call want{"-NoProfile", "-NonInteractive", "-Command", fmt::format("(Get-PSDrive '{}').Free", drive)};
        EXPECT_NE(std::find(ps.begin(), ps.end(), want), ps.end()) << drive;
    }
}

TEST(PcChecksHost, CustomPagefileAndArgumentErrors) {
    HostSession host;
    FakeWindowsTools tools(host);
    tools.install_all();
    tools.registry(memory_key, "PagingFiles", "REG_MULTI_SZ", "C:\\pagefile.sys 16384 32768");
    tools.answer("tasklist", "");
    auto run = host.run({{"pc_checks", checks_args(Value::object())},
                         {"pc_checks", {{"config", Value::object()}, {"console", "series-s"}}},
                         {"pc_checks", {{"config", {{"paths", 5}}}, {"console", "x"}, {"texture", "y"}}}});
    auto cards = reply_value(run, 1);
    EXPECT_EQ(card_line(cards, "pagefile"), "ok | Custom, up to 32 GB. | -");
    EXPECT_EQ(card_line(cards, "remappers").substr(0, 17), "ok | None running");
    EXPECT_EQ(card_line(cards, "overlays"), "<none>");
    EXPECT_EQ(error_of(run, 2),
              "invalid args `texture` for command `pc_checks`: command pc_checks missing required key texture");
    EXPECT_TRUE(error_of(run, 3).starts_with("invalid args `config` for command `pc_checks`: ")) << error_of(run, 3);
    // Custom sizes need no free space, and no cache folder is configured.
    EXPECT_TRUE(tools.calls("powershell.exe").empty());
}

// No helper at all, one that fails, and one that hangs: the cards say so and the command still replies.
TEST(PcChecksHost, MissingFailingAndHangingHelpers) {
    struct Setup {
        const char* why;
        std::optional<Behaviour> helpers;  // none: no helper installed
    };
    const Setup setups[] = {
        {"no helpers", std::nullopt},
        {"failing helpers", Behaviour::fail},
        {"hanging helpers", Behaviour::hang},
    };
    for (const auto& s : setups) {
        // The helpers' limit counts from their start, and a start on a loaded machine (under Wine alone) can
        // take longer than a short limit, so that the stand-in is ended before it has recorded its call. The
        // limit grows until a call has been recorded; every run must give the same cards.
        bool helper_called = false;
        for (const char* limit_ms : {"300", "2000", "8000"}) {
            SCOPED_TRACE(std::string(s.why) + ", helper limit " + limit_ms + " ms");
            HostSession host;
            host.env["SORVANE_TEST_HELPER_LIMIT_MS"] = limit_ms;
            FakeWindowsTools tools(host);
            if (s.helpers)
                for (const char* program : {"reg.exe", "tasklist.exe", "powershell.exe"})
                    tools.install(program, *s.helpers);
            const auto cache = host.dir().mkdir("cache");
            auto run = host.run({{"pc_checks", checks_args({{"cacheDir", cache}})}});
            auto cards = reply_value(run, 1);
            EXPECT_EQ(card_line(cards, "pagefile"), "info | Could not be read. | -");
            EXPECT_EQ(card_line(cards, "remappers"), "info | Could not be checked. | -");
            EXPECT_EQ(card_line(cards, "overlays"), "<none>");
            auto memory = find_card(cards, "memory")["detail"].get<std::string>();
            EXPECT_EQ(memory.find("shader cache drive"), std::string::npos) << memory;
            helper_called = !tools.calls("reg.exe").empty();
            if (!s.helpers || helper_called) break;
        }
        if (s.helpers) {
            EXPECT_TRUE(helper_called) << s.why;
        }
    }
}

TEST(PcFixHost, FixRepliesOnSuccessAndFailure) {
    HostSession host;
    FakeWindowsTools tools(host);
    tools.install_all();
    const auto keln = host.dir().write("KELN/sorvane.exe", "");
    const Value config = {{"paths", {{"kelnExe", keln}}}};
    auto fix = [&](const char* id) { return Value{{"config", config}, {"id", id}}; };

    struct Case {
        const char* id;
        const char* exit_code;
        std::string reply;  // "error: ..." for an error text
    };
    const Case cases[] = {
        {"hags", "0", "Hardware-accelerated GPU scheduling turned on. Restart Windows to apply it."},
        {"hags", "1", "error: The change was not made (administrator approval canceled or failed)."},
        {"pagefile", "0", "Pagefile set to System Managed. Restart Windows to apply it."},
        {"pagefile", "1223", "error: The change was not made (administrator approval canceled or failed)."},
        {"nvprofile", "0", "NVIDIA shader cache profile applied."},
        {"nvprofile", "3", "NVIDIA shader cache profile applied."},
        {"nvprofile", "2", "error: The NVIDIA profile was not applied (administrator approval canceled or failed)."},
        {"nvprofile", "1", "error: The NVIDIA profile was not applied (administrator approval canceled or failed)."},
        {"gpupref", "0", "sorvane.exe now runs on the High performance GPU."},
        {"gpupref", "1", "error: Windows refused the GPU preference."},
        {"HAGS", "0", "error: Nothing to apply for HAGS"},
        {"preset", "0", "error: Nothing to apply for preset"},
    };
    for (const auto& c : cases) {
        tools.answer("powershell-exit", c.exit_code);
        tools.answer("reg-add-exit", c.exit_code);
        auto run = host.run({{"pc_fix", fix(c.id)}});
        auto r = run.reply(1);
        std::string got = r.contains("ok") ? r["ok"].get<std::string>() : "error: " + r["error"].get<std::string>();
        EXPECT_EQ(got, c.reply) << c.id << " exit " << c.exit_code;
    }
}

TEST(PcFixHost, CommandLines) {
    HostSession host;
    FakeWindowsTools tools(host);
    tools.install_all();
    // A runtime folder whose name holds both quote characters.
    const auto folder = host.dir().mkdir("Bob's \u2019KELN");
    const auto keln = host.dir().write("Bob's \u2019KELN/sorvane.exe", "");
    const Value config = {{"paths", {{"kelnExe", keln}}}};
#ifdef _WIN32
    // Wine gives every process the SystemDrive of its prefix whatever its parent passes: the system's own.
    const std::string system_drive = platform::get_env("SystemDrive").value_or("C:");
#else
    const std::string system_drive = "D:";
    host.env["SystemDrive"] = system_drive;
#endif
    auto run = host.run({{"pc_fix", {{"config", config}, {"id", "nvprofile"}}},
                         {"pc_fix", {{"config", config}, {"id", "pagefile"}}},
                         {"pc_fix", {{"config", config}, {"id", "gpupref"}}}});
    for (int id = 1; id <= 3; ++id) EXPECT_TRUE(run.reply(id).contains("ok")) << run.reply(id).dump();

    // Each quote character doubled inside single quotes.
    auto quoted = [](std::string path) {
        for (std::string_view quote : {"'", "\u2019"})
            for (auto at = path.find(quote); at != std::string::npos; at = path.find(quote, at + 2 * quote.size()))
                path.insert(at, quote);
        return "'" + path + "'";
    };
    const std::string started =
        " } catch { exit 1 }; if ($null -eq $p -or $null -eq $p.ExitCode) { exit 1 }; exit "
        "$p.ExitCode";
    const Call nvprofile = {"-NoProfile",
                            "-NonInteractive",
                            "-WindowStyle",
                            "Hidden",
                            "-Command",
                            "try { $p = Start-Process -FilePath " + quoted(keln) +
                                " -ArgumentList 'nvprofile' -WorkingDirectory " + quoted(folder) +
                                " -Verb RunAs -Wait -PassThru -ErrorAction Stop" + started};
    // The elevated PowerShell by the name the outer one was started under (the test host's stand-ins are on
    // PATH; the launcher gives the system folder's full path).
    // clang-format off
    const Call pagefile = {
        "-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-Command",
        "try { $p = Start-Process -FilePath 'powershell.exe' -Verb RunAs -WindowStyle Hidden -Wait -PassThru -ErrorAction Stop "
        "-ArgumentList '-NoProfile','-NonInteractive','-Command','Set-ItemProperty -Path "
        "''HKLM:\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management'' -Name PagingFiles -Type "
        "MultiString -Value ''" + system_drive + "\\pagefile.sys 0 0'''" +
            started};
    auto ps = tools.calls("powershell.exe");
    EXPECT_NE(std::find(ps.begin(), ps.end(), nvprofile), ps.end());
    EXPECT_NE(std::find(ps.begin(), ps.end(), pagefile), ps.end());
    EXPECT_EQ(ps.size(), 2u);
    EXPECT_EQ(tools.calls("reg.exe"), (std::vector<Call>{{"add", std::string(preferences_key), "/v", keln, "/t", "REG_SZ",
                                                          "/d", "GpuPreference=2;", "/f"}}));
}

TEST(PcFixHost, PagefileDriveFallsBackToC) {
    for (const char* drive : {"", "D:\\", "D:' ; Remove-Item C:\\ ; '"}) {
        HostSession host;
        FakeWindowsTools tools(host);
        tools.install_all();
        if (*drive) host.env["SystemDrive"] = drive;
        auto run = host.run({{"pc_fix", {{"config", Value::object()}, {"id", "pagefile"}}}});
        EXPECT_TRUE(run.reply(1).contains("ok")) << run.reply(1).dump();
        auto ps = tools.calls("powershell.exe");
        ASSERT_EQ(ps.size(), 1u) << drive;
        EXPECT_TRUE(ps[0].back().find("-Value ''C:\\pagefile.sys 0 0''' }") != std::string::npos)
            << drive << ": " << ps[0].back();
    }
}

// The error a start of a program that is on no PATH folder gives, as this system words it.
std::string missing_program_error() {
    platform::RunRequest run;
    run.argv = {"sorvane-no-such-helper.exe"};
    auto r = platform::run_captured(run);
    return r ? std::string("<started>") : r.error().text();
}

TEST(PcFixHost, WithoutHelpersAndWithAHangingOne) {
    HostSession host;
    host.inherit_path = false;  // the system's own reg.exe must not be found either
    const auto keln = host.dir().write("KELN/sorvane.exe", "");
    const Value config = {{"paths", {{"kelnExe", keln}}}};
    auto fixes = [&] {
        return host.run({{"pc_fix", {{"config", config}, {"id", "hags"}}},
                         {"pc_fix", {{"config", config}, {"id", "pagefile"}}},
                         {"pc_fix", {{"config", config}, {"id", "gpupref"}}},
                         {"pc_fix", {{"config", config}, {"id", "nvprofile"}}}});
    };
    // clang-format on
    auto missing = fixes();
    const std::string missing_text = missing_program_error();
    EXPECT_NE(missing_text.find("(os error 2)"), std::string::npos) << missing_text;
    EXPECT_EQ(error_of(missing, 1), "Starting PowerShell: " + missing_text);
    EXPECT_EQ(error_of(missing, 2), "Starting PowerShell: " + missing_text);
    EXPECT_EQ(error_of(missing, 3), missing_text);
    EXPECT_EQ(error_of(missing, 4), "The NVIDIA profile was not applied (administrator approval canceled or failed).");

    host.env["SORVANE_TEST_HELPER_LIMIT_MS"] = "300";
    FakeWindowsTools tools(host);
    tools.install("reg.exe", Behaviour::hang);
    tools.install("powershell.exe", Behaviour::hang);
    auto hanging = fixes();
    EXPECT_EQ(error_of(hanging, 1), "The change was not made (administrator approval canceled or failed).");
    EXPECT_EQ(error_of(hanging, 2), "The change was not made (administrator approval canceled or failed).");
    EXPECT_EQ(error_of(hanging, 3), "Windows refused the GPU preference.");
    EXPECT_EQ(error_of(hanging, 4), "The NVIDIA profile was not applied (administrator approval canceled or failed).");
}

TEST(PcFixHost, ShadersAreMovedAside) {
    HostSession host;
    host.dir().write("KELN/sorvane.exe", "");
    host.dir().write("KELN/shader-replace/02737aba304c298a.compute.dxil", "known");
    host.dir().write("KELN/shader-replace/victory.dxil", "foreign");
    const Value config = {{"paths", {{"kelnExe", host.dir().at("KELN/sorvane.exe")}}}};
    auto run = host.run({{"pc_fix", {{"config", config}, {"id", "shaders"}}}});
    EXPECT_EQ(run.reply(1)["ok"], "Moved 1 foreign file(s) from shader-replace to " +
                                      host.dir().at("KELN/shader-replace-removed") +
                                      ". Run Prepare Shaders once if needed.");
    EXPECT_EQ(host.dir().read("KELN/shader-replace-removed/victory.dxil"), "foreign");
    EXPECT_EQ(host.dir().read("KELN/shader-replace/02737aba304c298a.compute.dxil"), "known");
}

}  // namespace
