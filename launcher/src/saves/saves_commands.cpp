#include "saves/saves_commands.hpp"

#include <chrono>

#include "platform/env.hpp"
#include "saves/dravik_profile.hpp"
#include "saves/save_discovery.hpp"
#include "saves/save_import.hpp"

namespace saves {

Result<Value> find_saves_command(const std::string& data_dir, const std::optional<std::string>& extra) {
    return save_sources_to_json(find_saves(data_dir, extra, platform::windows_local_app_data()));
}

Result<Value> import_saves_command(const std::string& source, const std::string& data_dir) {
    const auto now = std::chrono::system_clock::now();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    auto reply = import_saves(source, data_dir, seconds);
    if (!reply) return std::unexpected(std::move(reply.error()));
    return Value(*reply);
}

Result<Value> inspect_dravik_profile_command(const std::string& launcher_data_dir, const std::string& data_dir,
                                             const std::optional<std::string>& custom_dir) {
    const auto location = locate_dravik_profile(custom_dir, platform::windows_roaming_app_data());
    return profile_inspection_to_json(inspect_dravik_profile(location, data_dir, launcher_data_dir));
}

Result<Value> import_from_dravik_command(const std::string& launcher_data_dir, const settings::Config& config,
                                         const std::string& source_dir, const DravikImportOptions& options) {
    auto report = import_from_dravik(launcher_data_dir, config, source_dir, options, std::chrono::system_clock::now());
    if (!report) return std::unexpected(std::move(report.error()));
    return import_report_to_json(*report);
}

}  // namespace saves
