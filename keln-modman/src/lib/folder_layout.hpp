#pragma once
// The fixed names inside a mods folder D and around it.
//   D                  the enabled mods (every mod file directly in D)
//   D/disabled         the disabled mods
//   D/removed          mods set aside by remove or replaced by a new copy; never listed, never emptied
//   D/load-order.txt   the load order, one file name per line
//   D/all-off.txt      while it exists, all mods are off
//   D/.sorvane-mods-tmp-??????
//                      a file being written (a mod being added, the load order, the off switch), renamed
//                      into place when complete

#include <string>
#include <string_view>

namespace modman {

inline constexpr std::string_view kDisabledFolder = "disabled";
inline constexpr std::string_view kRemovedFolder = "removed";
inline constexpr std::string_view kLoadOrderFile = "load-order.txt";
inline constexpr std::string_view kAllOffFile = "all-off.txt";
// The library's temporary files: this prefix and six random letters and digits. The name is the same
// whatever the file becomes, so a mod name the file system takes is never too long for its temporary
// file, and no name of a player's own file is taken for one (other entries of D are never touched).
inline constexpr std::string_view kTempFilePrefix = ".sorvane-mods-tmp-";
// The file that marks a game folder.
inline constexpr std::string_view kGameExecutable = "game_scarlett_master.exe";

std::string disabled_folder(const std::string& mods_dir);
std::string removed_folder(const std::string& mods_dir);

}  // namespace modman
