#pragma once
// launcher-config.json in the launcher data folder: loading with the load-time migrations, validated
// writing, the first-start configuration, and the search for the runtime executable.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "settings/config.hpp"

namespace settings {

inline constexpr std::string_view config_file_name = "launcher-config.json";

// `<data_dir>/launcher-config.json`
std::string config_file_path(const std::string& data_dir);

// The folders around the launcher that the first-start search and the load-time migration look at,
// each unknown when it cannot be determined.
struct LauncherFolders {
    std::optional<std::string> working;     // the current working folder
    std::optional<std::string> exe;         // the folder of the running launcher executable
    std::optional<std::string> exe_parent;  // the parent of that folder
};
LauncherFolders current_launcher_folders();

// Reads the file (a missing file or folder gives default_config, not written), applies the migrations and
// writes the file back when they changed something, dropping a failure of that write. Never validates.
// Errors: "Opening {path}: <os cause>", "Reading {path}: <reader's message with its position>".
common::Result<Config> load_config(const std::string& data_dir);
common::Result<Config> load_config(const std::string& data_dir, const LauncherFolders& folders);

// validate_config, then the indented form plus a line feed through write_atomic. The validation message
// is returned alone; nothing is written on any error.
common::Result<> write_config(const Config& config, const std::string& data_dir);

// The configuration of a first start: KELN_* variables when non-empty and valid UTF-8, else the folders
// around the launcher. Creates nothing.
Config default_config(const std::string& data_dir);
Config default_config(const std::string& data_dir, const LauncherFolders& folders);

// The KELN_* seeding variables that are set to a value that is not valid UTF-8, in the order above; the
// first-start configuration takes each of them as absent.
std::vector<std::string> ignored_seed_variables();

// Checks `launch` and `theme` against their allowed values; the error is the first failed check's message.
common::Result<> validate_config(const Config& config);

// Points `paths.keln_exe` at sorvane.exe where an older executable name with a sorvane.exe beside it, or
// a missing file, is configured (the latter only with a folder holding sorvane.exe). True when it changed.
bool migrate_runtime_exe_path(Paths& paths, const std::optional<std::string>& folder);

// The load-time migrations after the runtime path: worker counts, the one-time review, ray tracing.
// True when one changed something.
bool migrate_launch_options(LaunchOptions& launch);

// The first existing sorvane.exe, bin/sorvane.exe, dravik.exe, bin/dravik.exe, keln.exe, bin/keln.exe
// of each base in order; unknown or empty bases are skipped.
std::optional<std::string> find_runtime_exe(std::span<const std::optional<std::string>> bases);

}  // namespace settings
