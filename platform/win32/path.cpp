#include "platform/path.hpp"

#include <windows.h>

#include "wide.hpp"

namespace platform {

namespace {

bool sep(char c) { return c == '\\' || c == '/'; }
bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Where the components of a path begin. `prefix` is the drive ("C:"), the share of a UNC path
// ("\\server\share") or the device or long-path prefix ("\\?\C:", "\\?\UNC\server\share", "\\.\COM1");
// `length` adds the separators that follow it (the root). A path that begins with a separator but has
// no prefix ("\Games") has a root on the current drive and is not absolute. Nor is a path in the device
// namespace ("\\.\C:\Games", "\\.\PhysicalDrive0"): it names a device, not a place in a file system;
// the long-path form ("\\?\") is the only prefixed one that counts as absolute.
struct Root {
    std::size_t prefix = 0;
    std::size_t length = 0;
    bool drive = false;  // the prefix is a bare drive letter with its colon
    bool absolute = false;
};

std::size_t component_end(std::string_view p, std::size_t from) {
    while (from < p.size() && !sep(p[from])) ++from;
    return from;
}

Root root_of(std::string_view p) {
    Root r;
    if (p.size() >= 2 && sep(p[0]) && sep(p[1])) {
        if (p.size() >= 4 && (p[2] == '?' || p[2] == '.') && sep(p[3])) {
            // "\\?\..." or "\\.\...": the prefix runs to the end of the volume or device it names.
            std::size_t i = 4;
            const std::size_t first_end = component_end(p, i);
            const std::string_view first = p.substr(i, first_end - i);
            if ((first == "UNC" || first == "unc") && first_end < p.size()) {
                std::size_t server_end = component_end(p, first_end + 1);
                r.prefix = server_end < p.size() ? component_end(p, server_end + 1) : server_end;
            } else {
                r.prefix = first_end;
            }
            r.absolute = p[2] == '?';
        } else {
            std::size_t server_end = component_end(p, 2);
            const bool has_server = server_end > 2;
            std::size_t share_end = server_end < p.size() ? component_end(p, server_end + 1) : server_end;
            r.prefix = share_end;
            r.absolute = has_server && share_end > server_end + 1;
        }
    } else if (p.size() >= 2 && ascii_letter(p[0]) && p[1] == ':') {
        r.prefix = 2;
        r.drive = true;
        r.absolute = p.size() >= 3 && sep(p[2]);
    }
    r.length = r.prefix;
    while (r.length < p.size() && sep(p[r.length])) ++r.length;
    return r;
}

// The part after the root, without trailing separators.
std::string_view components_of(std::string_view p, const Root& r) {
    auto rest = p.substr(r.length);
    while (!rest.empty() && sep(rest.back())) rest.remove_suffix(1);
    return rest;
}

std::size_t last_separator(std::string_view text) {
    for (std::size_t i = text.size(); i > 0; --i)
        if (sep(text[i - 1])) return i - 1;
    return std::string_view::npos;
}

}  // namespace

char separator() { return '\\'; }
bool is_separator(char c) { return sep(c); }
bool is_absolute(std::string_view path) { return root_of(path).absolute; }

// Counted in UTF-16 characters of the long form the file functions are given (wide.hpp, os_path): "\\?\"
// before a drive path (or before the working folder of a relative one), "\\?\UNC\" in place of a share's
// leading "\\"; a path already in the long form or naming a device ("\\.\") is taken as it stands.
bool path_length_fits(std::string_view path) {
    std::size_t units = 0;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) ++units;  // the first byte of each character
        if (byte >= 0xF0) ++units;           // beyond the basic plane: a surrogate pair
    }
    const bool doubled = path.size() >= 2 && sep(path[0]) && sep(path[1]);
    const bool long_or_device = doubled && path.size() >= 4 && (path[2] == '?' || path[2] == '.') && sep(path[3]);
    if (!long_or_device) units += doubled ? 6 : 4;
    return units <= 32767;
}
std::string path_length_limit() { return "32767 characters"; }

std::string join(std::string_view base, std::string_view child) {
    if (base.empty() || is_absolute(child)) return std::string(child);
    const Root child_root = root_of(child);
    // "D:x" or "\\server" names its own drive or share.
    if (child_root.prefix > 0) return std::string(child);
    // "\x" is on the drive of the base.
    if (!child.empty() && sep(child.front()))
        return std::string(base.substr(0, root_of(base).prefix)) + std::string(child);
    std::string out(base);
    const Root base_root = root_of(base);
    const bool bare_drive =
        base_root.drive && base_root.length == base.size() && base.size() == 2;  // "C:" + "x" is "C:x"
    if (!sep(out.back()) && !bare_drive) out += '\\';
    out += child;
    return out;
}

std::optional<std::size_t> parent_length(std::string_view path) {
    const Root r = root_of(path);
    const auto rest = components_of(path, r);
    if (rest.empty()) return std::nullopt;  // empty, or a root: "C:\", "C:", "\", "\\server\share"
    const auto slash = last_separator(rest);
    const std::size_t root = r.length > r.prefix ? r.prefix + 1 : r.prefix;  // the root as a parent
    if (slash == std::string_view::npos) {
        if (r.length == 0) return 0;  // a bare name: the parent is "" (relative)
        return root;
    }
    auto par = rest.substr(0, slash);
    while (!par.empty() && sep(par.back())) par.remove_suffix(1);
    if (par.empty()) return root;
    return r.length + par.size();
}

std::optional<std::string> parent(std::string_view path) {
    auto length = parent_length(path);
    if (!length) return std::nullopt;
    return std::string(path.substr(0, *length));
}

std::string file_name(std::string_view path) {
    const auto rest = components_of(path, root_of(path));
    const auto slash = last_separator(rest);
    auto name = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    if (name == "." || name == "..") return "";
    return std::string(name);
}

bool same_name(std::string_view a, std::string_view b) {
    if (a == b) return true;
    auto wa = win32::to_wide(a);
    auto wb = win32::to_wide(b);
    if (!wa || !wb) return false;
    // As NTFS compares names: each character by its simple upper-case form, no locale.
    return CompareStringOrdinal(wa->data(), static_cast<int>(wa->size()), wb->data(), static_cast<int>(wb->size()),
                                TRUE) == CSTR_EQUAL;
}

std::string name_key(std::string_view name) {
    auto wide = win32::to_wide(name);
    if (!wide || wide->empty()) return std::string(name);
    // File-system casing (LCMAP_LINGUISTIC_CASING not given), which is how CompareStringOrdinal folds.
    std::wstring upper(wide->size(), L'\0');
    int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide->data(), static_cast<int>(wide->size()),
                          upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
    if (n <= 0) return std::string(name);
    upper.resize(static_cast<std::size_t>(n));
    return win32::from_wide(upper);
}

NameRules name_rules() { return windows_name_rules(); }

}  // namespace platform
