#pragma once
// The fixes the PC check cards offer, chosen by the card's id. Machine-wide changes never run in the
// launcher's own process: they run as a script in a separate PowerShell that Windows starts with
// administrator rights after its consent prompt, so a refused prompt changes nothing and is reported as
// such. Every outside value in a PowerShell command stands in a literal made by `powershell_literal`.

#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "settings/config.hpp"

namespace pc_checks {

// The sentence for the page's notice line, or the error.
common::Result<std::string> apply_pc_fix(const std::string& id, const settings::Config& config,
                                         const std::string& runtime_folder);

// Runs the script in an elevated PowerShell; fails unless it ran and ended with exit code 0.
common::Result<> run_elevated_powershell(const std::string& script);
// Runs `<exe> nvprofile` elevated in the folder; true when the runtime ended with 0 (applied) or 3
// (nothing to change).
bool apply_nvidia_profile_elevated(const std::string& exe, const std::string& runtime_folder);

// The PowerShell command texts, for the tests of their quoting.
// The outer command that starts the elevated PowerShell (the program `powershell`) with the script and
// exits with its code; a start that yields no process (a refused prompt) exits 1.
std::string elevated_powershell_command(std::string_view powershell, std::string_view script);
std::string nvidia_profile_command(std::string_view exe, std::string_view runtime_folder);
inline constexpr std::string_view hags_script =
    "Set-ItemProperty -Path 'HKLM:\\SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers' -Name HwSchMode -Type "
    "DWord -Value 2";
std::string pagefile_script(std::string_view drive);
// The drive for the paging file: SystemDrive when it is one letter and a colon, else "C:".
std::string pagefile_drive(const std::optional<std::string>& system_drive);

// The folder beside the shader-replacement folder that cleaning moves foreign files into.
inline constexpr std::string_view removed_shaders_folder = "shader-replace-removed";

}  // namespace pc_checks
