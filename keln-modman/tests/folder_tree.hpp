#pragma once
// A mods folder's whole contents as text lines (see testing/folder_tree.hpp), without the folder lock that
// every change leaves in it.

#include <string>
#include <vector>

#include "lib/folder_lock.hpp"
#include "testing/folder_tree.hpp"

namespace mods_tests {

inline std::vector<std::string> folder_tree(const std::string& root) {
    return testing_support::folder_tree(root, {std::string(modman::kFolderLockFile)});
}

}  // namespace mods_tests
