#pragma once
// A folder's whole contents as text lines, to compare a folder before and after a run.

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/fs.hpp"

namespace testing_support {

namespace folder_tree_detail {
// A path as UTF-8 with '/' between its parts, on every system.
inline std::string generic_text(const std::filesystem::path& path) {
    auto text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}
inline std::string text(const std::filesystem::path& path) {
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
}
}  // namespace folder_tree_detail

// One line per entry below `root`, sorted: "dir/" for a folder, "link -> target" for a link (not
// followed), "file=content" for a file; paths relative to `root`, parts separated by '/' on every system.
// Entries with one of the names `left_out` are not listed.
inline std::vector<std::string> folder_tree(const std::string& root, const std::set<std::string>& left_out = {}) {
    namespace fs = std::filesystem;
    using folder_tree_detail::generic_text;
    std::vector<std::string> out;
    std::error_code ec;
    const fs::path base(std::u8string(root.begin(), root.end()));
    if (!fs::exists(fs::symlink_status(base, ec))) return out;
    for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (left_out.contains(folder_tree_detail::text(it->path().filename()))) continue;
        auto rel = generic_text(fs::relative(it->path(), base, ec));
        auto status = it->symlink_status(ec);
        if (fs::is_symlink(status)) {
            out.push_back(rel + " -> " + generic_text(fs::read_symlink(it->path(), ec)));
        } else if (fs::is_directory(status)) {
            out.push_back(rel + "/");
        } else {
            auto bytes = platform::read_file(folder_tree_detail::text(it->path()));
            out.push_back(rel + "=" + (bytes ? *bytes : std::string("<unreadable>")));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace testing_support
