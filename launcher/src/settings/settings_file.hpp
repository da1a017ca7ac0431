#pragma once
// The game's settings.ini in <dataDir>/7952987A: read leniently against the option table and edited line by
// line. Lines the launcher does not own stay as they are; a rewritten line keeps its spacing and comment;
// the file is written only when its text changes or it does not exist yet.
//
// Neither operation takes a lock: callers hold the launcher's file lock around the whole read-edit-write.

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/json.hpp"
#include "settings/option_table.hpp"

namespace settings {

// Option key -> choice name, only for options whose effective value is not "default". Keys sort in
// ascending byte order. Never holds resolution or frame_warp.
using SettingsValues = std::map<std::string, std::string>;
// Option key -> a choice name, or "default" to remove the option from the file.
using SettingsChanges = std::map<std::string, std::string>;

// <data folder>/7952987A/settings.ini
std::string settings_ini_path(const std::string& data_dir);

// Reads the file's values. A missing file or 7952987A folder reads as empty; any other failure, content
// that is not valid UTF-8 included, is "Reading {path}: <cause>". Callers check the folder first.
common::Result<SettingsValues> load_settings_ini(const std::string& data_dir);

// Validates the changes, edits the file, writes it through the atomic writer when needed and returns the
// values of the new text. Errors: "Reading {path}: ..."; "Unknown setting {key}"; "{key} is a launch
// setting"; "Invalid value for {label}"; the atomic writer's error. Nothing is written on a failure.
common::Result<SettingsValues> save_settings_ini(const std::string& data_dir, const SettingsChanges& changes);

// The pure parts, exposed for the run start and for tests.

// The values of a text; never fails.
SettingsValues parse_settings_ini(std::string_view text);

// The edited text for `old_text` (as read from the file, byte-order mark included) with the changes
// applied; the validation failures of save_settings_ini.
common::Result<std::string> edit_settings_text(std::string_view old_text, const SettingsChanges& changes);

// The first change (in key order) that save_settings_ini refuses, or nothing.
common::Result<> validate_settings_changes(const SettingsChanges& changes);

struct SettingsLine {
    std::string_view key;
    std::string_view value;
};
// The key and value of a key line, or nothing for comments, headers, blank lines and lines without "=".
std::optional<SettingsLine> parse_settings_line(std::string_view line);

// "default", the canonical name of the choice the value spells (ignoring ASCII case, or as a number within
// 0.0001), or nothing.
std::optional<std::string_view> normalize_option_value(std::span<const OptionChoice> choices, std::string_view value);

// What stays of a removed key line: its indentation and trailing comment, or nothing.
std::optional<std::string> comment_remainder(std::string_view line);

// "{key} = {value}" for a row that has to be added to `section` ("picture" or "untested"), or nothing.
std::optional<std::string> new_option_line(const OptionSpec& row, const SettingsChanges& changes,
                                           std::string_view section, const std::set<std::string>& rewritten);

// The values as the page receives them: one object, keys in ascending byte order.
common::json::Value settings_values_to_json(const SettingsValues& values);

}  // namespace settings
