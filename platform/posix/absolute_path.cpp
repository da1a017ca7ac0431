#include "platform/absolute_path.hpp"

#include <vector>

#include "platform/env.hpp"
#include "platform/path.hpp"

namespace platform {

common::Result<std::string> absolute_path(const std::string& path) {
    if (path.empty()) return common::fail("cannot make an empty path absolute");
    std::string full = path;
    if (!is_absolute(path)) {
        auto cwd = current_dir();
        if (!cwd) return std::unexpected(cwd.error());
        full = join(*cwd, path);
    }
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= full.size()) {
        auto slash = full.find('/', i);
        if (slash == std::string::npos) slash = full.size();
        std::string part = full.substr(i, slash - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        i = slash + 1;
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out.empty() ? std::string("/") : out;
}

}  // namespace platform
