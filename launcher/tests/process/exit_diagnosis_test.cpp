/*
 * Turns the outcome of a finished run into the message the user reads, and holds that wording
 * fixed. explain_exit weighs a device removal reason, a panic text, the exit code and a crash
 * text, which is the tail of a fresh crashes.log followed by the exception lines of the run. The
 * tests set one of these sources at a time, then several together to show which one wins. Most
 * messages are compared in full, so a change of wording has to be made here as well.
 */
#include "process/exit_diagnosis.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "testing/temp_dir.hpp"

namespace process {
namespace {

using testing_support::TempDir;

// Codes are written here as Windows shows them, unsigned, while the outcome stores them signed.
// The other fields keep their defaults, so a test adds just the source it is about.
RunOutcome exit_with(std::uint32_t code) {
    RunOutcome o;
    o.exit_code = static_cast<std::int32_t>(code);
    return o;
}

// A folder that passes the data-folder check, with a crashes.log of the given text.
std::string data_dir_with_log(const TempDir& dir, const std::string& log) {
    dir.mkdir("data/7952987A");
    // An empty text writes no file, so rows with "" cover a missing log and not an empty one.
    if (!log.empty()) dir.write("data/7952987A/crashes.log", log);
    return dir.at("data");
}

// Sets a file's modification time `seconds` before now (a fraction may be given).
void age_file(const std::string& path, double seconds) {
    // A duration counted in double does not convert to the clock's whole ticks by itself, hence
    // the explicit cast.
    auto when = std::chrono::system_clock::now() -
                std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds));
    std::error_code ec;
    // Going through u8string makes the path UTF-8 on every platform. On Windows a path made from a
    // plain std::string would be read in the active code page.
    std::filesystem::last_write_time(std::filesystem::path(std::u8string(path.begin(), path.end())),
                                     std::chrono::file_clock::from_sys(when), ec);
    // A failed ASSERT leaves only this helper. The calling test is marked as failed but runs on.
    ASSERT_FALSE(ec) << ec.message();
}

// The answer to an access violation when the crash text names nothing known. The later tests also
// use it as the sign that a log was not read.
const std::string generic_av =
    "Crash (0xC0000005 access violation): Try disabling Built-in MFG-Unlocker in Settings -> Upscaling, ensure "
    "Windows pagefile is System Managed, and check crashes.log in Open Logs Folder.";
// This text needs no particular exit code: a fitting phrase in the crash text brings it up for a
// plain exit code 7 as well as for a crash.
const std::string pagefile =
    "Windows ran out of virtual memory / pagefile (os error 1455): Your Windows commit limit was exhausted. Set "
    "Windows pagefile to System Managed in PC Setup (with 20+ GB free on your Windows drive), close heavy background "
    "apps, and restart Windows.";

TEST(ExplainExit, ByExitCodeAndCrashTextWithFullStatusCodes) {
    struct Case {
        Kind kind;
        std::uint32_t code;
        // Phrases in the log are found without regard to case: AMDXC64.DLL, OS ERROR 1455 and
        // +0x23CF683 all match.
        std::string log;  // the crashes.log of the data folder, fresh
        std::string message;
    };
    // A code without a diagnosis of its own is shown as signed decimal and as eight hex digits.
    // 0xC0000374 is 3221226356 unsigned; less 4294967296 that is -1073740940.
    const Case cases[] = {
        {Kind::play, 1, "", "Play ended with exit code 1 (0x00000001)"},
        {Kind::shaders, 3, "", "Prepare Shaders ended with exit code 3 (0x00000003)"},
        {Kind::profile, 0xC0000374u, "", "NVIDIA Shader Profile ended with exit code -1073740940 (0xc0000374)"},
        {Kind::play, 0xFFFFFFFFu, "", "Play ended with exit code -1 (0xffffffff)"},
        {Kind::play, 78, "",
         "Unsupported GPU (exit 78): Your GPU does not support DirectX 12 Hardware Ray Tracing (DXR), which GTA VI "
         "requires (RTX 20-series / RX 6000-series or newer)."},
        {Kind::play, 0xC0000409u, "",
         "SORVANE stopped unexpectedly (0xC0000409). Check Console \u2192 Open Logs Folder for the final error before "
         "restarting."},
        {Kind::play, 0xC0000005u, "", generic_av},
        {Kind::play, 0xC0000005u, "Exception in AMDXC64.DLL+0x1234",
         "Crash (0xC0000005 in AMD shader compiler): Update your AMD Radeon driver, delete the cache folder, and try "
         "Series S."},
        {Kind::play, 0xC0000005u, "at sl.interposer.dll",
         "Crash (0xC0000005 in NVIDIA / Frame Gen driver): Try turning off Built-in MFG-Unlocker or Frame Generation, "
         "and update your NVIDIA driver."},
        {Kind::play, 0xC0000005u, "keln-image-0+0x10",
         "Crash (0xC0000005 inside game code): Check that your Windows pagefile is System Managed (at least 2x RAM) "
         "and verify your game .rpf files are not corrupted."},
        {Kind::play, 0xC0000005u, "game+0x23CF683",
         "30-Second Hang Watchdog (0xC0000005): A game frame or shader/pipeline compile stalled for over 30s. Click "
         "Play again \u2014 compiled shaders are already saved. If it happens mid-game, close heavy background apps "
         "and check crashes.log."},
        // In a shaders run the text is not looked at, but the pagefile test still comes first.
        {Kind::shaders, 0xC0000005u, "amdxc64.dll",
         "Shader preparation crashed (0xC0000005). Click Prepare Shaders again: finished shaders are kept, so it "
         "continues where it stopped. If it keeps crashing, update your GPU driver, set your Windows pagefile to "
         "System Managed, and close other heavy apps."},
        {Kind::shaders, 0xC0000005u, "amdxc64.dll\nOS ERROR 1455", pagefile},
        {Kind::play, 0xE06D7363u, "paging file is too small", pagefile},
        {Kind::play, 7, "LLVM ERROR: out of memory", pagefile},
        {Kind::play, 0x80000003u, "",
         "Game Assertion / Breakpoint (0x80000003): Check data\\7952987A\\crashes.log for the +0x offset, or verify "
         "your game files."},
        {Kind::play, 0x80000003u, "x+0x3e42541",
         "Game Assertion (0x80000003): Missing data\\ttdb\\graphics\\ttdb_graphics.ttpf in your game folder. "
         "Re-verify your game dump."},
        {Kind::play, 0x80000003u, "x+0x2237320",
         "Game Assertion (0x80000003): Missing or corrupted appdata0.rpf. Ensure game_scarlett_master.exe is in the "
         "same folder as your .rpf files."},
        {Kind::play, 0x80000003u, "x+0x2219650",
         "Game Assertion (0x80000003): Series S does not support Native/DLAA upscaler mode. Set Upscaler Mode to "
         "Quality or Performance."},
        {Kind::play, 0x80000003u, "x+0x29defb1",
         "Game Assertion (0x80000003): Corrupted or truncated .rpf archive in your game folder. Re-copy your game "
         "files."},
        {Kind::play, 0x80000003u, "x+0x2215c35",
         "30-Second Hang Watchdog (0x80000003): First-time shader/pipeline compile took over 30s. Simply click Play "
         "again \u2014 compiled shaders are already saved!"},
        // The device errors as exit codes are not subject to the pagefile test.
        {Kind::play, 0x887A0006u, "os error 1455",
         "DXGI_ERROR_DEVICE_HUNG 0x887A0006. Please keep the latest log from Console \u2192 Open Logs Folder. Include "
         "the error, GPU, driver version, Frame Generation setting and scene in your report. Redact personal paths."},
    };
    for (const auto& c : cases) {
        // The log has to be fresh to count, so each row writes its own just before the call.
        TempDir dir;
        std::string data = data_dir_with_log(dir, c.log);
        // With an empty runtime folder the log in the data folder is the only candidate.
        EXPECT_EQ(explain_exit(c.kind, exit_with(c.code), data, ""), c.message) << std::hex << c.code << " " << c.log;
    }
}

TEST(ExplainExit, TheLinuxSignalsGiveTheirWindowsDiagnosis) {
    TempDir dir;
    // exit_code_for_signal maps a signal to the Windows status for the same fault, so one set of
    // diagnoses serves both platforms. There is no log in the folder, so the exit code alone
    // decides.
    auto play = [&](int signal) {
        return explain_exit(Kind::play, exit_with(static_cast<std::uint32_t>(platform::exit_code_for_signal(signal))),
                            "", dir.path());
    };
    EXPECT_EQ(play(11), generic_av);                                   // SIGSEGV
    EXPECT_TRUE(play(6).starts_with("SORVANE stopped unexpectedly (0xC0000409)"));  // SIGABRT
    EXPECT_TRUE(play(5).starts_with("Game Assertion / Breakpoint (0x80000003)"));   // SIGTRAP
    // 0xC000001D and 0xC0000094 are the Windows statuses for an illegal instruction and an integer
    // division by zero. They have no text of their own, so the general line with the code appears.
    EXPECT_EQ(play(4), "Play ended with exit code -1073741795 (0xc000001d)");       // SIGILL
    EXPECT_EQ(play(8), "Play ended with exit code -1073741676 (0xc0000094)");       // SIGFPE
    // A killed process has no matching fault status and comes out as a plain exit code 1.
    EXPECT_EQ(play(9), "Play ended with exit code 1 (0x00000001)");                 // SIGKILL
}

TEST(ExplainExit, RemovalReasonWinsOverPanicAndExitCode) {
    // All three sources are set at once. The access violation and the panic would each give a
    // message of their own, but the removal reason decides; the exit code is only mentioned in
    // parentheses.
    RunOutcome o = exit_with(0xC0000005u);
    o.removal_reason = 0x887A0006u;
    o.panic_text = "panicked at src/main.rs";
    EXPECT_EQ(explain_exit(Kind::play, o, "", ""),
              "DXGI_ERROR_DEVICE_HUNG 0x887A0006 (process exit 0xC0000005). Please keep the latest log from Console "
              "\u2192 Open Logs Folder. Include the error, GPU, driver version, Frame Generation setting and scene in "
              "your report. Redact personal paths.");
    // When the exit code is the removal reason itself, the parentheses are left out, since they
    // would repeat the same number.
    o.exit_code = static_cast<std::int32_t>(0x887A0006u);
    EXPECT_TRUE(explain_exit(Kind::play, o, "", "").starts_with("DXGI_ERROR_DEVICE_HUNG 0x887A0006. Please"));
    // A reason without a known name still gets the device message, under a general heading with
    // the raw code.
    o.removal_reason = 0x80000001u;
    EXPECT_TRUE(
        explain_exit(Kind::play, o, "", "").starts_with("D3D12 device removed 0x80000001 (process exit 0x887A0006)."));
    EXPECT_TRUE(explain_device_removed(0x887A0005u, 1)
                    .starts_with("DXGI_ERROR_DEVICE_REMOVED 0x887A0005 (process exit 0x00000001)."));
    // An exit code of 0 is shown too: only equality with the reason leaves the parentheses out.
    EXPECT_TRUE(explain_device_removed(0x887A0007u, 0).starts_with("DXGI_ERROR_DEVICE_RESET 0x887A0007 (process exit"));
}

TEST(ExplainExit, PanicTextIsCutAt160Characters) {
    const std::string tail =
        ". Check for updates or report it on GitHub with your logs (Console \u2192 Open Logs Folder).";
    // 101 is the code a Rust program ends with after a panic, and the message shows it as
    // 0x00000065.
    RunOutcome o = exit_with(101);
    // 160 characters, some of them two bytes long: shown whole.
    std::string exact = "panicked at \u00e9" + std::string(147, 'x');
    // "panicked at " has 12 characters, and with the accented letter and 147 times x that makes
    // 160 characters but 161 bytes. A limit counted in bytes would already cut this text.
    o.panic_text = exact;
    EXPECT_EQ(explain_exit(Kind::shaders, o, "", ""),
              "Prepare Shaders stopped on an internal SORVANE error (0x00000065): " + exact + tail);
    // The 161st character is dropped and an ellipsis takes its place, so the cut text has the same
    // 160 characters as before and then the mark.
    o.panic_text = exact + "y";
    EXPECT_EQ(explain_exit(Kind::shaders, o, "", ""),
              "Prepare Shaders stopped on an internal SORVANE error (0x00000065): " + exact + "\u2026" + tail);
}

TEST(ExplainExit, CppExceptionTypeWordsAndHints) {
    // Every message of this test starts like this. What follows is either the exception type in
    // parentheses or the game's own words, and then one hint.
    const std::string head = "Play stopped on an error the game or a graphics component did not handle (0xE06D7363)";
    const std::string memory =
        "Windows ran out of memory: set your pagefile to System Managed and close other heavy apps.";
    struct Case {
        // These lines reach the message through the crash text. The type is looked for in a line
        // with the exception code, the words after "title said:", and the hint is chosen by what
        // the lines mention.
        std::vector<std::string> exception_lines;
        std::string message;
    };
    // The game's own words take the place of the type: the second row has std::runtime_error in
    // its line, yet the message does not name it. The words are trimmed before they are quoted.
    // When nothing points to a cause, the general advice about drivers and Frame Generation
    // follows.
    const Case cases[] = {
        {{"unhandled exception 0xE06D7363 (C++ std::bad_alloc thrown))"}, head + " (std::bad_alloc). " + memory},
        {{"unhandled exception 0xe06d7363 (C++ std::runtime_error thrown)", "  title said:   Could not load  "},
         head + ": the game said \"Could not load\". " +
             "Update your GPU driver, try with Frame Generation and Built-in MFG-Unlocker off, and click Play again. "
             "If it keeps happening, report it on GitHub with your logs (Console -> Open Logs Folder)."},
        // "0XE06D7363" is neither accepted spelling, so no type; an empty "title said:" gives no words.
        {{"unhandled exception 0XE06D7363 (C++ foo)", "title said:   ", "dxgi 887A0005"},
         head + ". A graphics device error appears in the crash log. Keep the full error and driver version from "
                "Console \u2192 Open Logs Folder."},
        {{"0xE06D7363", "D3D12 XDXR error"},
         head + ". D3D12 / Agility SDK initialization failed: open Runtimes -> verify Direct3D 12 Agility SDK, set "
                "sorvane.exe to High Performance NVIDIA GPU in Windows Graphics Settings, and close overlays "
                "(RivaTuner/MSI Afterburner)."},
        {{"0xE06D7363 in nvngx_dlssg.dll"},
         head + ". It came from DLSS / Frame Generation: turn off Built-in MFG-Unlocker or Frame Generation and update "
                "your NVIDIA driver."},
    };
    for (const auto& c : cases) {
        RunOutcome o = exit_with(0xE06D7363u);
        o.exception_lines = c.exception_lines;
        // The first line labels a failure, so each row needs at least one exception line.
        EXPECT_EQ(explain_exit(Kind::play, o, "", ""), c.message) << c.exception_lines[0];
    }
    // The words are cut after 140 characters and, unlike a panic text, get no ellipsis.
    std::string long_words = "title said: " + std::string(150, 'w');
    // The text starts with a line break because that is what build_crash_text returns when the log
    // part is empty.
    EXPECT_EQ(explain_cpp_exception(Kind::play, "\n" + long_words),
              head + ": the game said \"" + std::string(140, 'w') + "\". " +
                  "Update your GPU driver, try with Frame Generation and Built-in MFG-Unlocker off, and click Play "
                  "again. If it keeps happening, report it on GitHub with your logs (Console -> Open Logs Folder).");
}

TEST(ExplainExit, CrashLogCandidatesAgeAndLastLines) {
    TempDir dir;
    std::string runtime = dir.mkdir("runtime");
    // The log in the data folder names an AMD driver file and the one in the runtime folder an
    // NVIDIA file, so the message tells which of the two was read.
    std::string data = data_dir_with_log(dir, "amdxc64.dll\n");
    RunOutcome av = exit_with(0xC0000005u);

    // The data folder's fresh log is read when the runtime folder has none.
    EXPECT_TRUE(explain_exit(Kind::play, av, data, runtime).starts_with("Crash (0xC0000005 in AMD shader compiler)"));

    // A runtime log 10 minutes old hides the fresh one: the log part is empty.
    std::string old_log = dir.write("runtime/7952987A/crashes.log", "nvwgf2umx.dll\n");
    age_file(old_log, 600);
    // The first candidate that exists is final. Its age is judged afterwards, and a stale file
    // does not send the search on to the data folder.
    EXPECT_EQ(explain_exit(Kind::play, av, data, runtime), generic_av);

    // Exactly 120 seconds old still counts; a little more does not; a time in the future does.
    age_file(old_log, 0);
    // The time is read back from the file and not taken from the clock, because a file system may
    // store it more coarsely and the limit below is tested to the microsecond.
    auto info = platform::stat(old_log);
    ASSERT_TRUE(info);
    // Seconds and nanoseconds are added first and then cast to the clock's own ticks, which can be
    // coarser than a nanosecond.
    auto modified =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info->modified_unix) + std::chrono::nanoseconds(info->modified_nanos)));
    // The last argument is the current time. Passing it in puts the log at exactly the age wanted,
    // without waiting and without touching the file again.
    EXPECT_TRUE(explain_exit(Kind::play, av, data, runtime, modified + std::chrono::seconds(120))
                    .starts_with("Crash (0xC0000005 in NVIDIA"));
    EXPECT_EQ(explain_exit(Kind::play, av, data, runtime,
                           modified + std::chrono::seconds(120) + std::chrono::microseconds(1)),
              generic_av);
    // Here the current time lies an hour before the file's, so its age is negative and counts as
    // fresh.
    EXPECT_TRUE(explain_exit(Kind::play, av, data, runtime, modified - std::chrono::hours(1))
                    .starts_with("Crash (0xC0000005 in NVIDIA"));

    // A folder of that name is no candidate; a log that is not UTF-8 gives an empty log part.
    (void)platform::remove_file(old_log);
    // A folder takes the place of the runtime log. Since it is no candidate, the search does go on
    // to the data folder this time, unlike with the stale file above.
    dir.mkdir("runtime/7952987A/crashes.log");
    EXPECT_TRUE(explain_exit(Kind::play, av, data, runtime).starts_with("Crash (0xC0000005 in AMD shader compiler)"));
    // The byte FF cannot occur in UTF-8. One such byte drops the whole log, including the driver
    // name before it, which would otherwise have matched.
    dir.write("data/7952987A/crashes.log", "amdxc64.dll \xff\n");
    EXPECT_EQ(explain_exit(Kind::play, av, data, runtime), generic_av);

    // A data folder that fails its check is not looked at.
    dir.write("data/7952987A/crashes.log", "amdxc64.dll\n");
    // The relative path is refused and there is no runtime folder, so no log is left to look at.
    EXPECT_EQ(explain_exit(Kind::play, av, "relative/data", ""), generic_av);
}

TEST(CrashText, LastLinesRuleAndExceptionLines) {
    std::string thirty;
    for (int i = 1; i <= 30; ++i) thirty += "line " + std::to_string(i) + "\r\n";
    std::string expected;
    for (int i = 7; i <= 30; ++i) expected += (i > 7 ? "\n" : "") + std::string("line ") + std::to_string(i);
    EXPECT_EQ(last_lines(thirty, 24), expected);
    EXPECT_EQ(last_lines("a\nb", 24), "a\nb");
    // One line break at the end closes the last line and is dropped. The second one means an empty
    // last line, which is kept, so "a\n" remains.
    EXPECT_EQ(last_lines("a\n\n", 24), "a\n");
    EXPECT_EQ(last_lines("", 24), "");

    TempDir dir;
    RunOutcome o;
    o.exception_lines = {"unhandled exception", "title said: x"};
    // The log part comes first and each exception line follows after a line break, so an empty log
    // part leaves the text starting with that break.
    EXPECT_EQ(build_crash_text(o, "", "", std::chrono::system_clock::now()), "\nunhandled exception\ntitle said: x");
    std::string data = data_dir_with_log(dir, thirty);
    // Only the log is cut to its last 24 lines. The exception lines are added after the cut and
    // cannot be pushed out by a long log.
    EXPECT_EQ(build_crash_text(o, data, "", std::chrono::system_clock::now()),
              expected + "\nunhandled exception\ntitle said: x");
}

}  // namespace
}  // namespace process
