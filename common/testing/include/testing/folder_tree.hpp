#pragma once
// A folder's whole contents as text lines, to compare a folder before and after a run.

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/fs.hpp"

namespace testing_support {

// One line per entry below `root`, sorted: "dir/" for a folder, "link -> target" for a link (not
// followed), "file=content" for a file. Entries with one of the names `left_out` are not listed.
inline std::vector<std::string> folder_tree(const std::string& root, const std::set<std::string>& left_out = {}) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(root, ec))) return out;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (left_out.contains(it->path().filename().string())) continue;
        auto rel = fs::relative(it->path(), root, ec).string();
        auto status = it->symlink_status(ec);
        if (fs::is_symlink(status)) {
            out.push_back(rel + " -> " + fs::read_symlink(it->path(), ec).string());
        } else if (fs::is_directory(status)) {
            out.push_back(rel + "/");
        } else {
            auto bytes = platform::read_file(it->path().string());
            out.push_back(rel + "=" + (bytes ? *bytes : std::string("<unreadable>")));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace testing_support
