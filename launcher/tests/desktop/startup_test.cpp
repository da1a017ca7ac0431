// Start-up of the real launcher program: the failures that end it with status 101 before any window.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "main/launcher_app.hpp"
#include "platform/env.hpp"
#include "platform/process.hpp"
#include "testing/temp_dir.hpp"
#include "xvfb.hpp"

#ifdef SORVANE_LAUNCHER_EXE

namespace {

// This process's environment less the display, with the user folders inside `home`.
std::vector<std::string> launcher_env(const std::string& home) {
    std::vector<std::string> env;
    for (const auto& [name, value] : platform::list_env()) {
        if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "HOME" || name.starts_with("XDG_")) continue;
        env.push_back(name + "=" + value);
    }
    env.push_back("HOME=" + home);
    env.push_back("XDG_CONFIG_HOME=" + home + "/.config");
    env.push_back("XDG_DATA_HOME=" + home + "/.local/share");
    env.push_back("XDG_CACHE_HOME=" + home + "/.cache");
    env.push_back("SORVANE_TRACE_COMMANDS=1");
    return env;
}

TEST(LauncherStartup, NoDisplayEndsWithStatus101) {
    testing_support::TempDir dir;
    platform::RunRequest run;
    run.argv = {SORVANE_LAUNCHER_EXE};
    run.env = launcher_env(dir.mkdir("home"));
    run.replace_env = true;
    run.timeout_ms = 30000;
    auto r = platform::run_captured(run);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->exit_code, 101);
    EXPECT_TRUE(r->err.starts_with("KELN Launcher failed to start: ")) << r->err;
}

TEST(LauncherStartup, AFileNamedWebviewInTheDataFolderEndsStartUpWithoutAWindow) {
    if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    testing_support::TempDir dir;
    const std::string home = dir.mkdir("home");
    dir.write("home/.config/app.sorvane.launcher/webview", "not a folder");
    platform::RunRequest run;
    // The X authority file lives in the test's own folder: xvfb-run's own temporary folder can fail to be
    // removed on a busy machine, which turns a passing run into exit status 5.
    run.argv = {"xvfb-run", "-a", "-f", dir.at("Xauthority"), "-s", "-screen 0 1280x900x24", SORVANE_LAUNCHER_EXE};
    run.env = launcher_env(home);
    run.replace_env = true;
    run.timeout_ms = 60000;
    auto r = platform::run_captured(run);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->exit_code, 101) << r->err;
    // The report ends with the failure's message; the page was never asked for.
    std::string report_start = launcher::setup_failure_report(common::make_error(""));
    while (!report_start.empty() && report_start.back() == '\n') report_start.pop_back();
    EXPECT_NE(r->err.find(report_start), std::string::npos) << r->err;
    EXPECT_EQ(r->err.find("page file /index.html"), std::string::npos) << r->err;
}

// The marker is written as a literal here on purpose: the build derives it from the project version, and
// its bytes must not change with that derivation.
TEST(LauncherStartup, TheExecutableCarriesTheBuildMarker) {
    std::ifstream in(SORVANE_LAUNCHER_EXE, std::ios::binary);
    ASSERT_TRUE(in);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find(std::string("SORVANE-BUILD-ID:0.3.0-20261215;\0", 33)), std::string::npos);
}

}  // namespace

#endif
