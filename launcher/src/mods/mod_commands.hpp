#pragma once
// The launcher's mod commands: the mods folder beside the configured runtime executable, managed through
// the mod library. Every changing command answers with a fresh ModList, so the page redraws from what is
// on disk. None of them takes a lock of `Launcher`.
//
// ModList (compact JSON, keys in this order): {dir, allOff, envOff, gameFolder, mods: [ModEntry...]}
// ModEntry: {name, path, kind ("asi" or "dll"), size, enabled, position (null for a disabled mod)}

#include <cstdint>
#include <string>

#include "common/error.hpp"
#include "common/json.hpp"
#include "settings/config.hpp"

namespace mods {

using common::Result;
using common::json::Value;

// `<folder of paths.kelnExe>/mods`, as text, links not resolved. The runtime path must pass its path check.
Result<std::string> mods_folder(const settings::Config& config);
// The ModList of a mods folder; a listing failure reads "Reading {dir}: <the library's message>".
Result<Value> build_mod_list(const std::string& dir);

Result<Value> list_mods(const settings::Config& config);
Result<Value> add_mod(const settings::Config& config, const std::string& source, bool overwrite);
Result<Value> remove_mod(const settings::Config& config, const std::string& name);
Result<Value> move_mod(const settings::Config& config, const std::string& name, std::uint64_t position);
Result<Value> set_mod_enabled(const settings::Config& config, const std::string& name, bool enabled);
Result<Value> set_mods_off(const settings::Config& config, bool off);
// Opens the mods folder with the desktop's opener, creating it first when it is missing (never inside a
// game folder, links followed). Replies null.
Result<Value> open_mods_folder(const settings::Config& config);

}  // namespace mods
