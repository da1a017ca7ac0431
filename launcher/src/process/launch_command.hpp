#pragma once
// Everything sorvane.exe learns from the launcher: its command line and its environment, built per run
// kind from the configuration. On the way the play kind finds the optional component folders, provides a
// bindings file and marks the MFG-Unlocker's first-launch menu as shown.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "platform/process.hpp"
#include "process/run_slot.hpp"
#include "settings/config.hpp"

namespace process {

using Environment = std::vector<std::pair<std::string, std::string>>;

// A command for sorvane.exe. On Windows it is started without a console window (CREATE_NO_WINDOW); standard
// input is the null device and both outputs are piped (the process launcher's defaults).
struct LaunchCommand {
    std::string program;         // paths.kelnExe as configured
    std::string working_folder;  // the runtime folder
    std::vector<std::string> args;
    Environment env;  // the child's whole environment

    // Sets a variable; an entry whose name matches without regard to ASCII case is replaced.
    void set_env(std::string_view name, std::string value);
    // The value of the variable with exactly this name, or nullptr.
    const std::string* env_value(std::string_view name) const;
};

platform::ProcessStart to_process_start(const LaunchCommand& command);

// What a build reads from around the launcher, fixed here so tests can give their own.
struct LaunchContext {
    Environment inherited;           // the launcher's own environment
    std::string build_tree_shaders;  // the source tree's shader folder, the last place a build looks
    // Takes a note for the launcher's own standard error (not launcher.log); given without a line end.
    std::function<void(const std::string&)> note;
};

// This process's environment, the build-tree folder and standard error.
LaunchContext current_launch_context();

// The managed variable names, in their order; inherited variables of these names and of the option
// table's variable names are removed, compared without regard to ASCII case.
const std::vector<std::string_view>& managed_variable_names();
bool is_removed_variable(std::string_view name);

// The command for a kind. Profile and shaders carry no arguments (the runner adds them). May write
// bindings.ini and RTX40MFG-UI.ini (play) and create the shader cache folder; starts nothing.
common::Result<LaunchCommand> build_launch_command(const settings::Config& config, const std::string& runtime_folder,
                                                   Kind kind, const LaunchContext& context);

// The first of <runtime>/<sub> and <game>/bin/<sub> that holds `file` as a regular file.
std::optional<std::string> find_component_dir(const std::string& runtime_folder, const std::string& game_dir,
                                              std::string_view sub, std::string_view file);

// The text of KELN_OVERLAY_THEME.
std::string overlay_theme_value(const settings::Theme& theme);

// The MFG-Unlocker DLL: none without Streamline or with the option off; the configured path (its
// complaint fails the build); else the packaged copy beside the runtime or in the game's bin folder.
common::Result<std::optional<std::string>> find_mfg_unlocker(const std::string& runtime_folder,
                                                             const std::string& game_dir,
                                                             const settings::LaunchOptions& launch,
                                                             bool streamline_found);

// The settings text with FirstLaunchMenuShown=1 in its [Overlay] section, CR LF line ends; none when the
// key is already 1.
std::optional<std::string> mark_first_launch_menu_shown(std::string_view text);

// The shortest decimal text without an exponent that reads back as the same float.
std::string float_env_text(float value);

}  // namespace process
