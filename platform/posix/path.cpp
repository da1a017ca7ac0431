#include "platform/path.hpp"

#include <climits>

namespace platform {

char separator() { return '/'; }
bool is_separator(char c) { return c == '/'; }
bool is_absolute(std::string_view path) { return !path.empty() && path[0] == '/'; }

// PATH_MAX counts the terminating NUL.
bool path_length_fits(std::string_view path) { return path.size() < PATH_MAX; }
std::string path_length_limit() { return std::to_string(PATH_MAX - 1) + " bytes"; }

std::string join(std::string_view base, std::string_view child) {
    if (is_absolute(child) || base.empty()) return std::string(child);
    std::string out(base);
    if (!is_separator(out.back())) out += '/';
    out += child;
    return out;
}

static std::string_view strip_trailing(std::string_view p) {
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    return p;
}

std::optional<std::size_t> parent_length(std::string_view path) {
    auto p = strip_trailing(path);
    if (p.empty() || p == "/") return std::nullopt;
    auto slash = p.rfind('/');
    if (slash == std::string_view::npos) return 0;  // a bare name: the parent is "" (relative)
    if (slash == 0) return 1;                        // "/"
    auto par = p.substr(0, slash);
    while (par.size() > 1 && par.back() == '/') par.remove_suffix(1);
    return par.size();
}

std::optional<std::string> parent(std::string_view path) {
    auto length = parent_length(path);
    if (!length) return std::nullopt;
    return std::string(path.substr(0, *length));
}

std::string file_name(std::string_view path) {
    auto p = strip_trailing(path);
    if (p == "/") return "";
    auto slash = p.rfind('/');
    auto name = slash == std::string_view::npos ? p : p.substr(slash + 1);
    if (name == "." || name == "..") return "";
    return std::string(name);
}

bool same_name(std::string_view a, std::string_view b) { return a == b; }

std::string name_key(std::string_view name) { return std::string(name); }

NameRules name_rules() { return {}; }

}  // namespace platform
