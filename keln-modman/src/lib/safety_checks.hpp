#pragma once
// The checks every changing operation runs before it touches a mods folder: no mods folder inside a game
// folder (links followed), and no writing through links.

#include <optional>
#include <string>

#include "lib/mod_error.hpp"

namespace modman {

// The game folder (the nearest folder holding game_scarlett_master.exe as a file) that holds the path,
// the path itself included; none for an empty path. Links in the path are not followed.
std::optional<std::string> find_game_folder(const std::string& path);

// Refuses (PermissionDenied) a mods folder D when D, D/disabled or D/removed lies inside a game folder,
// links followed; an empty D is InvalidInput. Missing folders are judged by their nearest existing
// ancestor; nothing is created.
ModResult<> check_mods_folder(const std::string& mods_dir);

// Refuses (PermissionDenied) a path about to be written when the entry itself is a link.
// A path that does not exist passes.
ModResult<> refuse_link(const std::string& path);

// True when both paths resolve, links followed, to the same canonical path. Never fails.
bool same_file(const std::string& a, const std::string& b);

}  // namespace modman
