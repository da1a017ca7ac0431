#include <vector>

#include "platform/path.hpp"

namespace platform {

namespace {

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> out;
    if (is_absolute(path)) out.emplace_back();  // the root, as the one empty part
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !is_separator(path[end])) ++end;
        auto part = path.substr(start, end - start);
        if (!part.empty() && part != ".") out.push_back(part);
        start = end + 1;
    }
    return out;
}

}  // namespace

bool same_components(std::string_view a, std::string_view b) { return components(a) == components(b); }

bool is_same_or_below(std::string_view ancestor, std::string_view path) {
    auto top = components(ancestor);
    auto below = components(path);
    if (top.size() > below.size()) return false;
    for (size_t i = 0; i < top.size(); ++i)
        if (top[i] != below[i]) return false;
    return true;
}

}  // namespace platform
