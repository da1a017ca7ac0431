#include "main/launcher_commands.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "main/startup.hpp"
#include "platform/desktop_open.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/startup_trace.hpp"
#include "settings/config_file.hpp"
#include "settings/option_table.hpp"
#include "settings/path_checks.hpp"
#include "settings/settings_file.hpp"

namespace launcher {

Result<Value> bootstrap(const Launcher& state) {
    std::vector<std::string> notes;
    settings::Config config;
    // The first-start configuration is built when the file is missing or cannot be read.
    bool defaults_built = !platform::exists(settings::config_file_path(state.data_dir));
    if (auto loaded = settings::load_config(state.data_dir)) {
        config = std::move(*loaded);
    } else {
        config = settings::default_config(state.data_dir);
        notes.push_back(loaded.error().text());
        defaults_built = true;
    }
    // A seeding variable that cannot be a path is left out rather than failing the whole start.
    if (defaults_built)
        for (const auto& name : settings::ignored_seed_variables())
            notes.push_back(fmt::format("{} is not valid UTF-8 and was ignored", name));
    platform::trace_startup_step("configuration read");
    Value notice = nullptr;
    if (!notes.empty()) notice = fmt::format("{}", fmt::join(notes, "; "));
    auto config_value = settings::config_to_value(config);
    if (!config_value) return std::unexpected(config_value.error());
    auto defaults = settings::launch_options_to_value(settings::default_launch_options());
    if (!defaults) return std::unexpected(defaults.error());

    Value reply = Value::object();
    reply["appVersion"] = app_version;
    reply["config"] = std::move(*config_value);
    reply["configPath"] = settings::config_file_path(state.data_dir);
    reply["defaultLaunch"] = std::move(*defaults);
    reply["definitions"] = settings::list_option_definitions();
    reply["notice"] = std::move(notice);
    return reply;
}

Result<Value> check_path(const std::string& key, const std::string& path) {
    if (auto r = settings::check_path_field(key, path); !r) return std::unexpected(r.error());
    return Value(nullptr);
}

Result<Value> save_config(const Launcher& state, const settings::Config& config) {
    if (auto r = settings::write_config(config, state.data_dir); !r) return std::unexpected(r.error());
    return Value(nullptr);
}

Result<Value> load_settings(const std::string& data_dir_text) {
    auto folder = settings::check_data_dir(data_dir_text);
    if (!folder) return std::unexpected(folder.error());
    auto values = settings::load_settings_ini(*folder);
    if (!values) return std::unexpected(values.error());
    return settings::settings_values_to_json(*values);
}

Result<Value> save_settings(const std::string& data_dir_text, const std::map<std::string, std::string>& changes) {
    auto folder = settings::check_data_dir(data_dir_text);
    if (!folder) return std::unexpected(folder.error());
    auto values = settings::save_settings_ini(*folder, changes);
    if (!values) return std::unexpected(values.error());
    return settings::settings_values_to_json(*values);
}

const std::vector<Link>& link_table() {
    static const std::vector<Link> links = {
        {"upstream-github", "https://github.com/tarnwick/sorvane"},
        {"bmc", "https://buymeacoffee.com/tarnwick"},
        {"kofi", "https://buymeacoffee.com/tarnwick"},
        {"fluxer", "https://fluxer.gg/sorvane"},
        {"ashmoor-releases", "https://github.com/tarnwick/ashmoor/releases"},
        {"nvidia-driver", "https://www.nvidia.com/Download/index.aspx"},
    };
    return links;
}

Result<Value> open_link(const std::string& name) {
    const Link* link = nullptr;
    for (const auto& l : link_table())
        if (name == l.key) link = &l;
    if (!link) return common::fail("Unknown link");
    auto opener = platform::find_desktop_opener();
    if (!opener) return std::unexpected(opener.error());
    if (auto r = opener->open(link->address); !r)
        return common::fail_with_context(r.error(), "Opening the link in your browser");
    return Value(nullptr);
}

Result<Value> open_logs(const Launcher& state) {
    std::string logs = platform::join(state.data_dir, "logs");
    if (auto r = platform::create_folders(logs); !r)
        return common::fail_with_context(r.error(), "Creating the logs folder");
    auto opener = platform::find_desktop_opener();
    if (!opener) return std::unexpected(opener.error());
    if (auto r = opener->open(logs); !r) return common::fail_with_context(r.error(), "Opening the logs folder");
    return Value(nullptr);
}

}  // namespace launcher
