// The runtime's own `nvprofile` check as the cards start it: its arguments, working folder and exit code,
// and a runtime that hangs.

#include <gtest/gtest.h>

#include <filesystem>

#include "pc_checks/pc_checks.hpp"
#include "testing/temp_dir.hpp"

namespace {

using namespace pc_checks;

std::string runtime_script(const testing_support::TempDir& dir, const std::string& body) {
    auto exe = dir.write("KELN/sorvane.exe",
                         "#!/bin/sh\n{ pwd; printf '%s\\n' \"$@\"; } > '" + dir.at("ran.txt") + "'\n" + body);
    std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    return exe;
}

TEST(RuntimeProbe, RunsNvprofileInTheRuntimeFolder) {
    for (int code : {0, 2, 3}) {
        testing_support::TempDir dir;
        auto exe = runtime_script(dir, "echo ignored output\nexit " + std::to_string(code) + "\n");
        EXPECT_EQ(system_probes().runtime_nvprofile(exe, dir.at("KELN")), code);
        EXPECT_EQ(dir.read("ran.txt"), dir.at("KELN") + "\nnvprofile\n");
    }
}

TEST(RuntimeProbe, ARuntimeThatCannotStartOrHangs) {
    testing_support::TempDir dir;
    EXPECT_EQ(system_probes().runtime_nvprofile(dir.at("KELN/absent.exe"), dir.path()), std::nullopt);
    auto not_runnable = dir.write("other/sorvane.exe", "MZ");
    EXPECT_EQ(system_probes().runtime_nvprofile(not_runnable, dir.path()), std::nullopt);

    auto exe = runtime_script(dir, "exec sleep 60\n");
    set_helper_limits_for_tests(std::chrono::milliseconds(200));
    auto code = system_probes().runtime_nvprofile(exe, dir.at("KELN"));
    set_helper_limits_for_tests(std::chrono::milliseconds(0));
    EXPECT_EQ(code, -1);
    EXPECT_EQ(helper_limits().runtime, std::chrono::milliseconds(120'000));
}

}  // namespace
