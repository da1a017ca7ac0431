// The shell in a real web view (the probe under Xvfb): the page's calls settle once with their replies or
// error texts, events from another thread arrive in order, refused commands, blocked network and
// navigation, a close from the page ends the program with status 0, and browser storage lasts.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/process.hpp"
#include "testing/temp_dir.hpp"
#include "xvfb.hpp"

#ifdef SHELL_PROBE_EXE

namespace {

// The page's checks of one run; `storage` is the line about browser storage kept from earlier runs.
std::vector<std::string> expected_lines(const std::string& storage) {
    return {
        storage,
        R"(burst: ok "sent" events=500 ordered=true)",
        "refused: error string plugin:window|set_title not allowed: the window's permissions do not grant it",
        "unknown: error string Command no_such_command not found",
        R"(later: ok "from a worker")",
        "dropped: error string Command dropped ended without a reply",
        R"(size: ok {"width":1120,"height":740})",
        "scale: ok 1",
        "maximized: ok false",
        "zoom: ok null",
        "bad zoom: error string invalid args `value` for command `set_webview_zoom`: expected a zoom factor above 0",
        "fetch: error object TypeError: Load failed",
        "missing file: no file",
        "still here: sorvane://app/index.html",
        "closing",
        "close requested",
        "status 0",
    };
}

TEST(ShellProbe, ThePageReachesTheShellThroughTheBridge) {
    if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    testing_support::TempDir dir;
    // Two runs on one web view data folder: the second sees what the first stored.
    const std::string storage[] = {"storage: runs=0 last=null", "storage: runs=1 last=0"};
    for (const auto& seen : storage) {
        SCOPED_TRACE(seen);
        platform::RunRequest run;
        const std::string auth = dir.at("Xauthority");
        run.argv = {"xvfb-run", "-a", "-f", auth, "-s", "-screen 0 1280x900x24", SHELL_PROBE_EXE, dir.at("webview")};
        run.timeout_ms = 90000;
        auto r = platform::run_captured(run);
        ASSERT_TRUE(r) << r.error().text();
        std::vector<std::string> lines;
        std::istringstream out(r->out);
        for (std::string line; std::getline(out, line);) lines.push_back(line);
        EXPECT_EQ(lines, expected_lines(seen)) << "stderr:\n" << r->err;
        EXPECT_EQ(r->exit_code, 0);
    }
}

}  // namespace

#endif
