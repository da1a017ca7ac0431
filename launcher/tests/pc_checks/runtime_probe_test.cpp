// The runtime's own `nvprofile` check as the cards start it: its arguments, working folder and exit code,
// and a runtime that hangs. The runtime is the stand-in, following the script STANDIN_SCRIPT names.

#include <gtest/gtest.h>

#include "pc_checks/pc_checks.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "testing/run_folders.hpp"
#include "testing/temp_dir.hpp"

namespace {

using namespace pc_checks;

// The stand-in as KELN/sorvane.exe, following `script` (which it finds through this process's environment,
// passed on to the helpers the checks start).
std::string runtime_standin(const testing_support::TempDir& dir, const std::string& script) {
    dir.mkdir("KELN");
    auto exe = dir.at("KELN/sorvane.exe");
    EXPECT_TRUE(platform::copy_file_new(SORVANE_STANDIN_EXE, exe));
    EXPECT_TRUE(platform::set_executable(exe));
    platform::set_env("STANDIN_SCRIPT", dir.write("script.txt", script));
    return exe;
}

TEST(RuntimeProbe, RunsNvprofileInTheRuntimeFolder) {
    for (int code : {0, 2, 3}) {
        testing_support::TempDir dir;
        const std::string record = dir.at("ran.jsonl");
        auto exe =
            runtime_standin(dir, "record " + record + "\nout ignored output\nexit " + std::to_string(code) + "\n");
        EXPECT_EQ(system_probes().runtime_nvprofile(exe, dir.at("KELN")), code);
        auto calls = testing_support::read_json_lines(record);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0]["cwd"], dir.at("KELN"));
        ASSERT_EQ(calls[0]["argv"].size(), 2u);
        EXPECT_EQ(calls[0]["argv"][1], "nvprofile");
    }
    platform::unset_env("STANDIN_SCRIPT");
}

TEST(RuntimeProbe, ARuntimeThatCannotStartOrHangs) {
    testing_support::TempDir dir;
    EXPECT_EQ(system_probes().runtime_nvprofile(dir.at("KELN/absent.exe"), dir.path()), std::nullopt);
    auto not_runnable = dir.write("other/sorvane.exe", "MZ");
    EXPECT_EQ(system_probes().runtime_nvprofile(not_runnable, dir.path()), std::nullopt);

    auto exe = runtime_standin(dir, "sleep 60000\n");
    set_helper_limits_for_tests(std::chrono::milliseconds(200));
    auto code = system_probes().runtime_nvprofile(exe, dir.at("KELN"));
    set_helper_limits_for_tests(std::chrono::milliseconds(0));
    platform::unset_env("STANDIN_SCRIPT");
    EXPECT_EQ(code, -1);
    EXPECT_EQ(helper_limits().runtime, std::chrono::milliseconds(120'000));
}

}  // namespace
