#include "lib/folder_layout.hpp"

#include "platform/path.hpp"

namespace modman {

std::string disabled_folder(const std::string& mods_dir) { return platform::join(mods_dir, kDisabledFolder); }
std::string removed_folder(const std::string& mods_dir) { return platform::join(mods_dir, kRemovedFolder); }

}  // namespace modman
