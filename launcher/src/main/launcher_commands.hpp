#pragma once
// The bodies of the launcher's own commands: bootstrap, check_path, save_config, load_settings,
// save_settings, open_link, open_logs. The dispatcher reads their arguments and takes their locks.

#include <map>
#include <string>

#include "common/json.hpp"
#include "main/launcher_state.hpp"
#include "settings/config.hpp"

namespace launcher {

using common::Result;
using common::json::Value;

// {appVersion, config, configPath, defaultLaunch, definitions, notice}; never fails.
Result<Value> bootstrap(const Launcher& state);
Result<Value> check_path(const std::string& key, const std::string& path);
Result<Value> save_config(const Launcher& state, const settings::Config& config);
Result<Value> load_settings(const std::string& data_dir_text);
Result<Value> save_settings(const std::string& data_dir_text, const std::map<std::string, std::string>& changes);
Result<Value> open_link(const std::string& name);
Result<Value> open_logs(const Launcher& state);

// The fixed link table: key and address, in order.
struct Link {
    const char* key;
    const char* address;
};
const std::vector<Link>& link_table();

}  // namespace launcher
