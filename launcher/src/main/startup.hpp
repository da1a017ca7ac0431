#pragma once
// The setup step's pieces: where the launcher keeps its files.

#include <optional>
#include <string>

#include "build_info/version.hpp"
#include "common/error.hpp"

namespace launcher {

inline constexpr const char* app_identifier = "app.sorvane.launcher";
inline constexpr const char* app_version = build_info::app_version;
// The removable user-data root that a portable install prefers when it exists (written as the literal).
inline constexpr const char* portable_user_data_root = "F:/UserData";

// The first rule that matches: the executable's own folder when it holds `launcher-config.json` as a file;
// `F:/UserData` joined with `sorvane-launcher` when `F:/UserData` is a folder (on Windows only, where it is
// an absolute path; on Windows the join gives `F:/UserData\sorvane-launcher`); the roaming
// application-data folder joined with `app.sorvane.launcher`. Fails only when that last folder is unknown.
// `roaming`, when given, is taken as the roaming folder (test hosts only).
common::Result<std::string> choose_data_dir(const std::optional<std::string>& roaming = std::nullopt);

}  // namespace launcher
