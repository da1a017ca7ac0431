#pragma once
// The process environment and where the program runs from.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/error.hpp"

namespace platform {

std::optional<std::string> get_env(const std::string& name);
// Every variable of this process, in the order the system gives them.
std::vector<std::pair<std::string, std::string>> list_env();
void set_env(const std::string& name, const std::string& value);
void unset_env(const std::string& name);

// Full path of the running executable.
common::Result<std::string> current_exe();
common::Result<std::string> current_dir();
// The system's folder for temporary files (here $TMPDIR when set, else /tmp).
std::string system_temp_folder();

// Per-user application-data folders: roaming (Windows %APPDATA%; here $XDG_CONFIG_HOME or ~/.config)
// and local (Windows %LOCALAPPDATA%; here $XDG_DATA_HOME or ~/.local/share).
common::Result<std::string> roaming_app_data();
common::Result<std::string> local_app_data();

// The folders that the Windows variables LOCALAPPDATA and APPDATA name, where the runtime and the older
// launcher keep their data. Read from the variables of those names on every system (here too, so that a
// run through a compatibility layer, and the tests, can point them anywhere); none when not set or empty.
std::optional<std::string> windows_local_app_data();
std::optional<std::string> windows_roaming_app_data();

}  // namespace platform
