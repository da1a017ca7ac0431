#include "mods/mod_commands.hpp"

#include <fmt/format.h>

#include "common/text.hpp"
#include "lib/mod_list.hpp"
#include "lib/mod_operations.hpp"
#include "lib/off_switch.hpp"
#include "lib/safety_checks.hpp"
#include "platform/desktop_open.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "settings/path_checks.hpp"

namespace mods {

namespace {

constexpr std::string_view kInvalidUtf8 = "path contains invalid UTF-8 characters";

// The library's message is the whole error text.
common::Error from_mod_error(const modman::ModError& error) { return common::make_error(error.message); }

Result<Value> path_value(const std::string& path) {
    if (!common::is_valid_utf8(path)) return common::fail(std::string(kInvalidUtf8));
    return Value(path);
}

#define TRY_VALUE(var, expr) \
    auto var = (expr);       \
    if (!var) return std::unexpected(std::move(var.error()))

// The body of a changing command: the library operation in the mods folder, then the fresh list.
template <class Operation>
Result<Value> change_in(const std::string& dir, Operation&& operation) {
    if (auto done = operation(dir); !done) return std::unexpected(from_mod_error(done.error()));
    return build_mod_list(dir);
}

template <class Operation>
Result<Value> change(const settings::Config& config, Operation&& operation) {
    TRY_VALUE(dir, mods_folder(config));
    return change_in(*dir, std::forward<Operation>(operation));
}

}  // namespace

Result<std::string> mods_folder(const settings::Config& config) {
    const std::string& exe = config.paths.keln_exe;
    if (auto checked = settings::check_path_field("kelnExe", exe); !checked)
        return std::unexpected(std::move(checked.error()));
    auto folder = platform::parent(exe);
    if (!folder || folder->empty()) return common::fail("The KELN executable needs a parent directory");
    return platform::join(*folder, "mods");
}

Result<Value> build_mod_list(const std::string& dir) {
    auto records = modman::list_mod_entries(dir);
    if (!records)
        return common::fail_with_context(from_mod_error(records.error()),
                                         fmt::format("Reading {}", common::printable(dir)));

    Value mods = Value::array();
    for (const auto& record : *records) {
        TRY_VALUE(path, path_value(record.path));
        Value entry = Value::object();
        entry["name"] = record.name;
        entry["path"] = std::move(*path);
        entry["kind"] = record.is_asi ? "asi" : "dll";
        entry["size"] = record.size;
        entry["enabled"] = record.enabled;
        entry["position"] = record.position ? Value(*record.position) : Value(nullptr);
        mods.push_back(std::move(entry));
    }

    TRY_VALUE(dir_value, path_value(dir));
    Value game_folder = nullptr;
    if (auto game = modman::find_game_folder(dir)) {
        TRY_VALUE(game_value, path_value(*game));
        game_folder = std::move(*game_value);
    }
    Value list = Value::object();
    list["dir"] = std::move(*dir_value);
    list["allOff"] = modman::mods_all_off(dir);
    list["envOff"] = modman::mods_env_off();
    list["gameFolder"] = std::move(game_folder);
    list["mods"] = std::move(mods);
    return list;
}

Result<Value> list_mods(const settings::Config& config) {
    TRY_VALUE(dir, mods_folder(config));
    return build_mod_list(*dir);
}

Result<Value> add_mod(const settings::Config& config, const std::string& source, bool overwrite) {
    // The runtime's complaint first; a source that is not absolute is never copied from the working folder.
    TRY_VALUE(dir, mods_folder(config));
    if (auto checked = settings::check_path_argument(source, settings::EmptyPath::refused); !checked)
        return std::unexpected(std::move(checked.error()));
    return change_in(*dir, [&](const std::string& dir) -> modman::ModResult<> {
        auto installed = modman::add_mod_file(dir, source, overwrite);
        if (!installed) return std::unexpected(std::move(installed.error()));
        return {};
    });
}

Result<Value> remove_mod(const settings::Config& config, const std::string& name) {
    return change(config, [&](const std::string& dir) { return modman::remove_mod_file(dir, name); });
}

Result<Value> move_mod(const settings::Config& config, const std::string& name, std::uint64_t position) {
    return change(config, [&](const std::string& dir) { return modman::set_load_position(dir, name, position); });
}

Result<Value> set_mod_enabled(const settings::Config& config, const std::string& name, bool enabled) {
    return change(config, [&](const std::string& dir) { return modman::set_mod_file_enabled(dir, name, enabled); });
}

Result<Value> set_mods_off(const settings::Config& config, bool off) {
    return change(config, [&](const std::string& dir) { return modman::set_all_mods_off(dir, off); });
}

Result<Value> open_mods_folder(const settings::Config& config) {
    TRY_VALUE(dir, mods_folder(config));
    if (!platform::is_folder(*dir)) {
        if (modman::find_game_folder(*dir))
            return common::fail("sorvane.exe is inside the game folder, where Sorvane never writes");
        // The folder as written lies in no game folder; the library's own check also follows links, so a
        // runtime folder that is a link into a game folder gets no mods folder either.
        if (auto checked = modman::check_mods_folder(*dir); !checked)
            return std::unexpected(from_mod_error(checked.error()));
        if (auto made = platform::create_folders(*dir); !made)
            return common::fail_with_context(made.error(), "Creating the mods folder");
    }
    auto opener = platform::find_desktop_opener();
    if (!opener) return std::unexpected(opener.error());
    if (auto opened = opener->open(*dir); !opened)
        return common::fail_with_context(opened.error(), "Opening the mods folder");
    return Value(nullptr);
}

}  // namespace mods
