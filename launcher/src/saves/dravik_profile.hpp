#pragma once
// The older launcher's profile folder: where it is, what it holds, and whether it is in fact this
// launcher's own. Everything here only reads; whatever is missing or unreadable shows as absent or zero.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "common/json.hpp"
#include "settings/config.hpp"

namespace saves {

// Folders whose names begin with these are backups: never slots, never copied by an import.
bool is_backup_name(std::string_view name);

struct DravikProfile {
    std::string profile_folder;       // as supplied or detected, not made canonical
    std::string profile_data_folder;  // the folder that holds the slot folders
    std::optional<settings::Config> profile_config;  // its launcher-config.json, when that reads
};

// Reads <folder>/launcher-config.json (any failure: no configuration) and picks the data folder: the
// configuration's existing dataDir, else <folder>/data when it exists (or when there is a configuration),
// else the folder itself when it holds 7952987A, else <folder>/data.
DravikProfile resolve_dravik_profile(const std::string& folder);

// The slot folders of a data folder: real folders (links are not followed) that are no backups, sorted by
// their bytes; when there is none and <folder>/7952987A is a folder, that one.
std::vector<std::string> list_profile_slots(const std::string& data_folder);

struct SaveCounts {
    std::uint64_t save_entries = 0;  // entries at any depth whose name begins with "SARC"
    std::uint64_t file_count = 0;    // entries not descended into (files, links)
    std::uint64_t total_bytes = 0;   // their sizes
    SaveCounts& operator+=(const SaveCounts& other);
};
SaveCounts count_save_files(const std::string& folder);

// The canonical form of the path, or the path itself when it has none.
std::string canonical_or_given(const std::string& path);
// Whether two paths name the same place: their canonical_or_given forms, component by component.
bool same_path(const std::string& a, const std::string& b);

// The profile's bindings file: the configured one, the game folder's bindings.ini, <folder>/bindings.ini,
// <data folder>/bindings.ini; the first that is an existing file.
std::optional<std::string> find_dravik_bindings(const std::string& folder, const std::string& data_folder,
                                                const std::optional<settings::Config>& config);

// "Series X" or "Series S", then the resolution, "Ultrawide", "Mip Bias 1.0", "Mip Cache {} MB" when set,
// then "{} workers"; joined with " · ".
std::string launch_options_summary(const settings::LaunchOptions& launch);

// The profile folder to look at: `custom_dir` when given (also an empty one); else the first existing of
// <APPDATA>/app.vessik.dravik and "F:/UserData/dravik-launcher" (a drive on Windows; elsewhere a relative
// path, which is never taken as found), or the first of them when none exists.
struct ProfileLocation {
    std::string folder;
    bool auto_detected = false;
};
ProfileLocation locate_dravik_profile(const std::optional<std::string>& custom_dir,
                                      const std::optional<std::string>& roaming_app_data);

// JSON keys in member order.
struct ProfileInspection {
    bool found = false;
    bool auto_detected = false;
    std::string source_dir;
    std::string data_dir;
    bool same_as_current = false;
    std::uint64_t save_slots = 0;
    std::uint64_t save_files = 0;
    std::uint64_t save_bytes = 0;
    bool has_settings_ini = false;
    std::optional<std::string> bindings_path;
    bool has_launcher_config = false;
    std::optional<std::string> detected_game_dir;
    std::optional<std::string> detected_cache_dir;
    std::string detected_options_summary;
};

// `data_dir` is the game data folder the page has configured; `launcher_data_dir` this launcher's own.
ProfileInspection inspect_dravik_profile(const ProfileLocation& location, const std::string& data_dir,
                                         const std::string& launcher_data_dir);
common::json::Value profile_inspection_to_json(const ProfileInspection& inspection);

}  // namespace saves
