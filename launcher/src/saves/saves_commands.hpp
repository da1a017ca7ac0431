#pragma once
// The bodies of find_saves, import_saves, inspect_dravik_profile and import_from_dravik. The dispatcher
// reads their arguments and holds `file_lock` around the two imports.

#include <optional>
#include <string>

#include "common/error.hpp"
#include "common/json.hpp"
#include "saves/dravik_import.hpp"
#include "settings/config.hpp"

namespace saves {

using common::Result;
using common::json::Value;

// The array of SaveSource, newest first.
Result<Value> find_saves_command(const std::string& data_dir, const std::optional<std::string>& extra);
// The reply text "Imported {} save files.{}".
Result<Value> import_saves_command(const std::string& source, const std::string& data_dir);
// The ProfileInspection; `launcher_data_dir` is this launcher's data folder.
Result<Value> inspect_dravik_profile_command(const std::string& launcher_data_dir, const std::string& data_dir,
                                             const std::optional<std::string>& custom_dir);
// The ImportReport.
Result<Value> import_from_dravik_command(const std::string& launcher_data_dir, const settings::Config& config,
                                         const std::string& source_dir, const DravikImportOptions& options);

}  // namespace saves
