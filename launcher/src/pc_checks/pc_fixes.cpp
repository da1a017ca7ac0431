#include "pc_checks/pc_fixes.hpp"

#include <fmt/format.h>

#include "common/text.hpp"
#include "pc_checks/pc_checks.hpp"
#include "pc_checks/shader_replace.hpp"
#include "pc_checks/system_queries.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "settings/path_checks.hpp"

namespace pc_checks {
namespace {

using common::Result;

// Start-Process reports a refused consent prompt as an error and returns no process; `exit $p.ExitCode`
// alone would then end with 0, as if the change had been made.
constexpr std::string_view started_or_fail =
    " } catch { exit 1 }; if ($null -eq $p -or $null -eq $p.ExitCode) { exit 1 }; exit $p.ExitCode";

Result<HelperRun> run_hidden_powershell(const std::string& command) {
    return run_helper(
        {{"powershell.exe", "-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-Command", command},
         "",
         helper_limits().elevated});
}

Result<std::string> set_gpu_preference(const settings::Config& config) {
    const auto& exe = config.paths.keln_exe;
    if (auto checked = settings::check_path_field("kelnExe", exe); !checked)
        return std::unexpected(std::move(checked.error()));
    auto run = run_helper({{"reg.exe", "add", std::string(gpu_preferences_key), "/v", exe, "/t", "REG_SZ", "/d",
                            "GpuPreference=2;", "/f"},
                           "",
                           helper_limits().change});
    if (!run) return std::unexpected(std::move(run.error()));
    if (!run->finished || run->exit_code != 0) return common::fail("Windows refused the GPU preference.");
    return std::string("sorvane.exe now runs on the High performance GPU.");
}

// `stem (n).ext` for n = 2, 3, ... after the file's own name.
std::string numbered_name(const std::string& name, unsigned n) {
    if (n == 1) return name;
    auto ext = platform::extension(name);
    if (!ext) return fmt::format("{} ({})", name, n);
    return fmt::format("{} ({}).{}", platform::file_stem(name), n, *ext);
}

// Moves the file into the folder under its own name, or a numbered one when that is taken; never replaces.
Result<> move_aside(const std::string& file, const std::string& folder) {
    const auto name = platform::file_name(file);
    for (unsigned n = 1;; ++n) {
        auto moved = platform::rename_noreplace(file, platform::join(folder, numbered_name(name, n)));
        if (moved || moved.error().kind != common::ErrorKind::already_exists) return moved;
    }
}

Result<std::string> clean_shader_folder(const settings::Config& config, const std::string& runtime_folder) {
    // Files are moved out of the configured folder: never one taken against the working folder.
    if (auto checked = settings::check_path_argument(config.paths.shader_replace, settings::EmptyPath::allowed);
        !checked)
        return std::unexpected(std::move(checked.error()));
    auto folder = find_shader_replace_dir(config, runtime_folder);
    if (!folder) return common::fail("Could not find the shader-replace folder to clean.");
    auto scan = scan_shader_replace(*folder);
    if (scan.foreign_files.empty()) return std::string("shader-replace is already clean.");

    auto beside = platform::parent(*folder);
    const auto removed = platform::join(beside && !beside->empty() ? *beside : *folder, removed_shaders_folder);
    if (auto made = platform::create_folders(removed); !made)
        return common::fail_with_context(std::move(made.error()), fmt::format("Creating {}", removed));
    std::size_t moved = 0;
    for (const auto& file : scan.foreign_files) {
        if (auto r = move_aside(file, removed); !r)
            return common::fail_with_context(std::move(r.error()), fmt::format("Moving foreign shader file {}", file));
        ++moved;
    }
    return fmt::format("Moved {} foreign file(s) from shader-replace to {}. Run Prepare Shaders once if needed.", moved,
                       removed);
}

}  // namespace

std::string elevated_powershell_command(std::string_view powershell, std::string_view script) {
    return "try { $p = Start-Process -FilePath " + powershell_literal(powershell) +
           " -Verb RunAs -WindowStyle Hidden -Wait -PassThru -ErrorAction "
           "Stop -ArgumentList '-NoProfile','-NonInteractive','-Command'," +
           powershell_literal(script) + std::string(started_or_fail);
}

std::string nvidia_profile_command(std::string_view exe, std::string_view runtime_folder) {
    return "try { $p = Start-Process -FilePath " + powershell_literal(common::utf8_lossy(exe)) +
           " -ArgumentList 'nvprofile' -WorkingDirectory " + powershell_literal(common::utf8_lossy(runtime_folder)) +
           " -Verb RunAs -Wait -PassThru -ErrorAction Stop" + std::string(started_or_fail);
}

std::string pagefile_script(std::string_view drive) {
    return fmt::format(
        "Set-ItemProperty -Path 'HKLM:\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management' "
        "-Name PagingFiles -Type MultiString -Value {}",
        powershell_literal(fmt::format("{}\\pagefile.sys 0 0", drive)));
}

std::string pagefile_drive(const std::optional<std::string>& system_drive) {
    if (system_drive && system_drive->size() == 2 && (*system_drive)[1] == ':') {
        const char c = (*system_drive)[0];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return *system_drive;
    }
    return "C:";
}

Result<> run_elevated_powershell(const std::string& script) {
    // The elevated one is named by its full path too: a bare name there is looked up on PATH again.
    auto powershell = helper_program("powershell.exe");
    if (!powershell) return common::fail_with_context(std::move(powershell.error()), "Starting PowerShell");
    auto run = run_hidden_powershell(elevated_powershell_command(*powershell, script));
    if (!run) return common::fail_with_context(std::move(run.error()), "Starting PowerShell");
    if (!run->finished || run->exit_code != 0)
        return common::fail("The change was not made (administrator approval canceled or failed).");
    return {};
}

bool apply_nvidia_profile_elevated(const std::string& exe, const std::string& runtime_folder) {
    auto run = run_hidden_powershell(nvidia_profile_command(exe, runtime_folder));
    return run && run->finished && (run->exit_code == 0 || run->exit_code == 3);
}

Result<std::string> apply_pc_fix(const std::string& id, const settings::Config& config,
                                 const std::string& runtime_folder) {
    if (id == "hags") {
        if (auto r = run_elevated_powershell(std::string(hags_script)); !r)
            return std::unexpected(std::move(r.error()));
        return std::string("Hardware-accelerated GPU scheduling turned on. Restart Windows to apply it.");
    }
    if (id == "gpupref") return set_gpu_preference(config);
    if (id == "shaders") return clean_shader_folder(config, runtime_folder);
    if (id == "pagefile") {
        auto script = pagefile_script(pagefile_drive(platform::get_env("SystemDrive")));
        if (auto r = run_elevated_powershell(script); !r) return std::unexpected(std::move(r.error()));
        return std::string("Pagefile set to System Managed. Restart Windows to apply it.");
    }
    if (id == "nvprofile") {
        if (!apply_nvidia_profile_elevated(config.paths.keln_exe, runtime_folder))
            return common::fail("The NVIDIA profile was not applied (administrator approval canceled or failed).");
        return std::string("NVIDIA shader cache profile applied.");
    }
    return common::fail(fmt::format("Nothing to apply for {}", id));
}

}  // namespace pc_checks
