#pragma once
// Runs the built sorvane-mods program and collects what it printed.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/env.hpp"
#include "platform/process.hpp"
#include "testing/temp_dir.hpp"

namespace mods_tests {

inline const std::string kToolPath = SORVANE_MODS_EXE;

#ifdef _WIN32
inline constexpr const char* kExeSuffix = ".exe";
#else
inline constexpr const char* kExeSuffix = "";
#endif

// A path that the tool builds, written with '/' in the tests: in the host's form.
inline std::string native(std::string_view path) { return testing_support::native(path); }

// What the tool reports for a file operation on a folder: the system's error for it.
#ifdef _WIN32
inline const std::string kFolderIsNoFileError = "Error: <system text> (os error 5)\n";
#else
inline const std::string kFolderIsNoFileError = "Error: Is a directory (os error 21)\n";
#endif

// A report for comparing: on Windows the description before " (os error N)" is the system's own text, which
// differs between systems and languages, so only the code is kept ("<system text>" in its place).
inline std::string comparable_report(std::string report) {
#ifdef _WIN32
    const std::string head = "Error: ";
    const auto code = report.find(" (os error ");
    if (report.starts_with(head) && code != std::string::npos)
        report.replace(head.size(), code - head.size(), "<system text>");
#endif
    return report;
}

// The child's environment: this process's, without KELN_NO_MODS unless `no_mods` gives its value.
inline std::vector<std::string> tool_env(const std::optional<std::string>& no_mods) {
    std::vector<std::string> env;
    for (const auto& [name, value] : platform::list_env())
        if (name != "KELN_NO_MODS") env.push_back(name + "=" + value);
    if (no_mods) env.push_back("KELN_NO_MODS=" + *no_mods);
    return env;
}

inline platform::CapturedRun run_program(const std::string& program, const std::vector<std::string>& args,
                                         const std::string& cwd, const std::optional<std::string>& no_mods = {}) {
    platform::RunRequest request;
    request.argv.push_back(program);
    request.argv.insert(request.argv.end(), args.begin(), args.end());
    request.env = tool_env(no_mods);
    request.replace_env = true;
    request.cwd = cwd;
    // A guard against a hang, not a speed limit: many programs starting at once on a loaded machine (under
    // Wine each start costs a second or more) may take their time.
    request.timeout_ms = 120000;
    auto run = platform::run_captured(request);
    EXPECT_TRUE(run.has_value()) << "Starting " << program << ": " << (run ? "" : run.error().text());
    if (run) {
        EXPECT_FALSE(run->timed_out) << program << " did not end within two minutes";
    }
    return run ? *run : platform::CapturedRun{};
}

// Runs the tool with the given arguments in the folder `cwd`.
inline platform::CapturedRun run_tool(const std::vector<std::string>& args, const std::string& cwd,
                                      const std::optional<std::string>& no_mods = {}) {
    return run_program(kToolPath, args, cwd, no_mods);
}

inline const std::string kUsage =
    "sorvane-mods [--dir <mods folder>] <command>\n"
    "\n"
    "  list                        show the mods and their load order\n"
    "  enable <name>               move a mod back from disabled\\\n"
    "  disable <name>              move a mod to disabled\\\n"
    "  add <file> [--overwrite]    copy a .dll or .asi into the mods folder\n"
    "  remove <name>               move a mod to removed\\\n"
    "  order <name> <position>     set when a mod loads (1 = first)\n"
    "  off                         turn all mods off\n"
    "  on                          turn mods back on\n"
    "\n"
    "The default folder is 'mods' beside sorvane-mods.exe. Changes apply the next\n"
    "time the game starts.";

inline std::string usage_error(const std::string& message) { return message + "\n\n" + kUsage + "\n"; }

inline const std::string kHeader = "  #  state     kind       bytes  name\n";

}  // namespace mods_tests
