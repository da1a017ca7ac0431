#include <vector>

#include "platform/path.hpp"

namespace platform {

namespace {

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> out;
    // The root as one part of its own: "" for an absolute path, a separator for a path that begins with one
    // without being absolute (on Windows "\x", on the current drive), so neither equals a relative path.
    if (is_absolute(path)) out.emplace_back();
    else if (!path.empty() && is_separator(path[0])) out.emplace_back(path.substr(0, 1));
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

bool same_part(std::string_view a, std::string_view b) {
    // Root markers hold no name: they match only themselves.
    if (a.empty() || b.empty() || is_separator(a[0]) || is_separator(b[0])) return a == b;
    return same_name(a, b);
}

}  // namespace

bool same_components(std::string_view a, std::string_view b) {
    auto left = components(a);
    auto right = components(b);
    if (left.size() != right.size()) return false;
    for (size_t i = 0; i < left.size(); ++i)
        if (!same_part(left[i], right[i])) return false;
    return true;
}

bool is_same_or_below(std::string_view ancestor, std::string_view path) {
    auto top = components(ancestor);
    auto below = components(path);
    if (top.size() > below.size()) return false;
    for (size_t i = 0; i < top.size(); ++i)
        if (!same_part(top[i], below[i])) return false;
    return true;
}

}  // namespace platform
