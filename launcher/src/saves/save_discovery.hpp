#pragma once
// Finding game saves in other data folders: the runtime's default data folder and the data folders of
// other installations under the local application-data folder, and a folder the player picked.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/json.hpp"

namespace saves {

// The game's folder inside a data folder, and its saves folder.
inline constexpr std::string_view kGameFolder = "7952987A";
inline constexpr std::string_view kSavesFolder = "saves";

// One data folder that holds saves. JSON {dataDir, label, slots, newest}.
struct SaveSource {
    std::string data_dir;      // the candidate as it was built, not its canonical form
    std::string label;         // where it was found
    std::uint64_t slots = 0;   // save files: entries saves/A/B/SARC...
    std::uint64_t newest = 0;  // latest last-write time of those, Unix seconds; 0 when none is at or after 1970
};

// The sources other than the configured data folder, newest first (equal times keep the search order).
// `local_app_data` is the folder LOCALAPPDATA names, when set. Never fails: whatever cannot be read is
// skipped.
std::vector<SaveSource> find_saves(const std::string& data_dir, const std::optional<std::string>& extra,
                                   const std::optional<std::string>& local_app_data);

// The reply of find_saves; fails only with "path contains invalid UTF-8 characters".
common::Result<common::json::Value> save_sources_to_json(const std::vector<SaveSource>& sources);

}  // namespace saves
