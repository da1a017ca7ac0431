#pragma once
// Importing chosen items of the older launcher's profile: the slot save trees, the slots' settings.ini,
// the bindings file, and the game paths and launch options of its launcher-config.json. Files are copied
// as they are; the profile is never changed. Before anything is overwritten, this launcher's configuration,
// bindings and slot files go into a fresh backup folder "backup-before-dravik-import-{stamp}".

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/json.hpp"
#include "settings/config.hpp"

namespace saves {

struct DravikImportOptions {
    bool saves = false;
    bool settings = false;
    bool bindings = false;
    bool launcher_options = false;  // launcherOptions
};

// An object with the four required boolean keys (other keys ignored), or an array of four booleans in
// that order. The reader's message is the command's argument error.
common::Result<DravikImportOptions> dravik_import_options_arg(const common::json::Node& node);

struct ImportReport {
    std::uint64_t files_copied = 0;
    std::string backup_path;
    std::vector<std::string> imported_sections;
    settings::Config config;  // as written to launcher-config.json
};

// "{yyyymmdd}-{hhmmss}" of the time in UTC; times before 1970 give 19700101-000000.
std::string backup_stamp(std::chrono::system_clock::time_point now);

// `launcher_data_dir` is this launcher's data folder; `config` the configuration the page holds.
common::Result<ImportReport> import_from_dravik(const std::string& launcher_data_dir, settings::Config config,
                                                const std::string& source_dir, const DravikImportOptions& options,
                                                std::chrono::system_clock::time_point now);

// {filesCopied, backupPath, importedSections, config}
common::Result<common::json::Value> import_report_to_json(const ImportReport& report);

}  // namespace saves
