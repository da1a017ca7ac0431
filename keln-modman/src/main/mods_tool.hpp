#pragma once
// One run of sorvane-mods: read the command line, make at most one changing call into the mod library,
// print the result, report a problem on standard error. Exit codes: 0 success (help included),
// 1 failure, 2 usage error.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mods_tool {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

inline constexpr std::string_view kTrustWarning =
    "Mods are native code with full access to your PC. Only install mods from sources you trust.";

// `args` are the arguments after the program name.
int run_mods_tool(const std::vector<std::string>& args, const std::optional<std::string>& default_folder, bool env_off);

// The folder `mods` beside the running executable, when that can be found.
std::optional<std::string> default_mods_folder();

}  // namespace mods_tool
