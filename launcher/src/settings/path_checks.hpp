#pragma once
// The checks of every path the player configures. They only query the file system (nothing is created,
// changed or deleted) and return the path exactly as given, never its canonical form. A complaint is an
// error with one message: one of the texts below, or the operating system's error of a failed
// canonicalisation.

#include <string>
#include <string_view>

#include "common/error.hpp"
#include "settings/config.hpp"

namespace settings {

// Every check refuses first a path holding a NUL ("Choose a path without a NUL character") and one longer
// than the system takes ("Choose a shorter path (the system takes at most {limit})").
//
// A folder the launcher may create later (shader cache, game data): absolute ("Choose an absolute path");
// some ancestor, the path itself first, exists ("This drive does not exist"); the nearest existing one is
// a folder ("{nearest} is a device" for a device, such as a reserved name on Windows, else "{nearest} is
// a file"); it lies outside any tree whose root holds `.keln-root` ("Choose a
// folder outside the KELN source tree").
common::Result<std::string> check_folder(const std::string& path);

// A game data folder: check_folder on the folder and on its 7952987A subfolder.
common::Result<std::string> check_data_dir(const std::string& folder);

// One configured path by its key (gameDir, kelnExe, dataDir, cacheDir, bindings, shaderReplace,
// mfgUnlocker; exact case), else "Unknown path field".
common::Result<> check_path_field(std::string_view key, const std::string& path);

// Whether an empty path argument names a default place of its own (an empty bindings path: the game's or
// the launcher's bindings.ini), or is refused as not absolute like any other.
enum class EmptyPath { refused, allowed };

// A path a command is handed to read or write at, checked before anything is read or written: absolute
// ("Choose an absolute path"), never used against the working folder; an empty path passes only when it
// has a meaning of its own.
common::Result<> check_path_argument(const std::string& path, EmptyPath empty);

// Whether the path names the launcher's own executable: by one of the launcher file names (ignoring ASCII
// case, the file need not exist) or by resolving to the running executable. Never fails.
bool is_launcher_exe(const std::string& path);

// The folder of paths.kelnExe when that path passes its check, else a copy of the launcher data folder.
std::string resolve_runtime_folder(const std::string& launcher_data_dir, const Config& config);

}  // namespace settings
