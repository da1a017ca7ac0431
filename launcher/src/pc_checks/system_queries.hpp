#pragma once
// The read-only questions the PC checks ask Windows through its own programs: `tasklist.exe` for the
// running programs, `reg.exe query` for registry values and PowerShell for the free space of a drive.
// On Windows each program is the system's own, from the system folder (never one that a folder on PATH
// puts in its place: the fixes' PowerShell runs as administrator); here, and for the test host's stand-ins,
// it is found on PATH. Each gets each argument as its own command-line argument and runs under a
// time limit; one that cannot be started, fails or hangs gives no answer, never an error or a wait
// without end.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace pc_checks {

// How long a helper program may run before it is stopped and counts as giving no answer.
struct HelperLimits {
    std::chrono::milliseconds query{30'000};      // tasklist.exe, reg.exe query, the free-space question
    std::chrono::milliseconds change{30'000};     // reg.exe add
    std::chrono::milliseconds runtime{120'000};   // the runtime's own `nvprofile` check
    std::chrono::milliseconds elevated{900'000};  // a PowerShell that waits for the consent prompt
};
HelperLimits helper_limits();
// Every limit set to `limit`: for the test host only, so a hanging stand-in does not hold a test.
void set_helper_limits_for_tests(std::chrono::milliseconds limit);

// The program to start for the helper `name` ("reg.exe", "tasklist.exe", "powershell.exe"): its full path
// in the system folder (PowerShell's is `WindowsPowerShell\v1.0\powershell.exe` there), or `name` itself
// to be found on PATH where the system has no such folder or the helpers come from PATH for tests.
common::Result<std::string> helper_program(std::string_view name);
// Helpers found on PATH on every system: for the test host only, whose stand-ins stand there.
void find_helpers_on_path_for_tests();

// How a helper run ended.
struct HelperRun {
    bool finished = false;  // false when it was stopped at its limit or ended by a signal
    int exit_code = -1;     // its exit code when it finished, else -1
    std::string out;        // standard output as UTF-8, invalid sequences replaced; standard error is dropped
};
struct HelperRequest {
    std::vector<std::string> argv;  // argv[0] is the program's file name, found by `helper_program`
    std::string cwd;                // "" keeps the current folder
    std::chrono::milliseconds limit{30'000};
};
// The operating system's error when the program cannot be started.
common::Result<HelperRun> run_helper(const HelperRequest& request);

// Standard output of a query helper (exit code not looked at), or none when it did not run to its end.
std::optional<std::string> run_and_capture(const std::string& program, const std::vector<std::string>& args);

// A registry value as `reg.exe query` shows it.
struct RegistryRead {
    bool helper_ran = false;          // reg.exe ran to its end (whatever it answered)
    std::optional<std::string> data;  // the value's data as text; none when there is no such value
};
RegistryRead query_registry_value(const std::string& key, const std::string& name);
// The data of the first line of `reg.exe query` output that begins with `name` (exact case) and has
// something after its type column.
std::optional<std::string> registry_value_from_output(std::string_view output, std::string_view name);

// The lower-case image names of the running programs, or none when tasklist.exe did not run or failed.
std::optional<std::vector<std::string>> running_image_names();
// The image names in `tasklist.exe /FO CSV /NH` output.
std::vector<std::string> image_names_from_tasklist(std::string_view output);

// The free space of the path's drive in GiB, or none when PowerShell does not answer with a number.
std::optional<double> drive_free_gb(const std::string& path);
// The drive name PowerShell's Get-PSDrive takes for a path: its first component with trailing ':' removed.
std::string free_space_drive_name(std::string_view path);
// "(Get-PSDrive '<drive>').Free"
std::string free_space_command(std::string_view drive_name);
// A byte count as PowerShell prints it, in GiB.
std::optional<double> gib_from_output(std::string_view output);

// "X:" with an upper-case letter for a path text that starts with a drive (after any leading "\??\").
std::optional<std::string> drive_of_path(std::string_view path);

// The text as a single-quoted PowerShell literal: enclosed in ' and every quote character PowerShell
// accepts in such a literal (' and U+2018 to U+201B) doubled, so no outside value can end it early.
std::string powershell_literal(std::string_view text);

}  // namespace pc_checks
