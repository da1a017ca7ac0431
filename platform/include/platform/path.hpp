#pragma once
// Path strings as the host system writes them (UTF-8 here). No OS types.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The host's preferred separator ('/' here, '\\' on Windows).
char separator();
bool is_separator(char c);
// Absolute in the host's sense (here: begins with '/').
bool is_absolute(std::string_view path);
// Joins two paths; an absolute `child` replaces `base`.
std::string join(std::string_view base, std::string_view child);
template <class... More>
std::string join(std::string_view a, std::string_view b, std::string_view c, More&&... more) {
    return join(join(a, b), c, std::forward<More>(more)...);
}
// The parent folder, or nullopt for a root, an empty path or a bare name without a folder.
std::optional<std::string> parent(std::string_view path);
// The last component ("" for a root or an empty path, trailing separators ignored).
std::string file_name(std::string_view path);
// The text after the last dot of the file name, provided that dot is not its first character.
std::optional<std::string> extension(std::string_view path);
// The file name without that extension.
std::string file_stem(std::string_view path);

// Two names of entries in one folder name the same entry: exactly equal here; on Windows equal without
// regard to case, as its file systems compare names.
bool same_name(std::string_view a, std::string_view b);

// Paths compared as text, component by component, each by same_name: repeated and trailing separators
// and "." components make no difference; nothing is resolved (compare canonical forms for that).
bool same_components(std::string_view a, std::string_view b);
// `path` is `ancestor` itself or lies below it, by the same comparison.
bool is_same_or_below(std::string_view ancestor, std::string_view path);

}  // namespace platform
