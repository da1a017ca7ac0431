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
// Whether the system can take a path this long: here at most 4095 bytes (PATH_MAX less its terminating
// NUL); on Windows at most 32,767 UTF-16 characters in the long form the file functions get.
bool path_length_fits(std::string_view path);
// That limit for messages: "4095 bytes" here, "32767 characters" on Windows.
std::string path_length_limit();
// Joins two paths; an absolute `child` replaces `base`.
std::string join(std::string_view base, std::string_view child);
template <class... More>
std::string join(std::string_view a, std::string_view b, std::string_view c, More&&... more) {
    return join(join(a, b), c, std::forward<More>(more)...);
}
// The parent folder, or nullopt for a root or an empty path ("" for a bare name without a folder).
std::optional<std::string> parent(std::string_view path);
// The parent is always the start of the path: parent(path) is path.substr(0, *parent_length(path)). A walk
// up through a path's ancestors shortens one copy of it in place with this, instead of copying each level.
std::optional<std::size_t> parent_length(std::string_view path);
// The last component ("" for a root or an empty path, trailing separators ignored).
std::string file_name(std::string_view path);
// The text after the last dot of the file name, provided that dot is not its first character.
std::optional<std::string> extension(std::string_view path);
// The file name without that extension.
std::string file_stem(std::string_view path);

// Two names of entries in one folder name the same entry: exactly equal here; on Windows equal without
// regard to case, as its file systems compare names.
bool same_name(std::string_view a, std::string_view b);

// A form of an entry's name that two names share exactly when same_name holds: the name itself here; on
// Windows its upper-case form as the file systems fold it (a name that is not UTF-8 stays as it is).
std::string name_key(std::string_view name);

// How the host's file systems read one name in a folder. Linux takes every name as written. Windows
// compares names without regard to case (same_name), drops a trailing dot or blank ("a." opens "a"),
// reads "a:s" as the stream s of "a", and reads the device names (see is_device_name) as devices in
// every folder.
struct NameRules {
    bool ignores_case = false;
    bool drops_trailing_dots_and_blanks = false;
    bool has_streams = false;
    bool has_device_names = false;
};
// The host's rules.
NameRules name_rules();
// Windows' rules, on every system (for names meant for Windows, such as an update's members).
constexpr NameRules windows_name_rules() { return {true, true, true, true}; }
// CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$ and CONOUT$ in any case, also with an extension or trailing
// blanks ("nul.txt", "Com1 .log"): Windows reads such a name as a device in every folder.
bool is_device_name(std::string_view name);
// `name`, one component, names under `rules` exactly the entry written so: not empty, no trailing dot or
// blank the system would drop, no stream, no device.
bool names_itself(std::string_view name, const NameRules& rules = name_rules());

// Paths compared as text, component by component, each by same_name: repeated and trailing separators
// and "." components make no difference; nothing is resolved (compare canonical forms for that).
bool same_components(std::string_view a, std::string_view b);
// `path` is `ancestor` itself or lies below it, by the same comparison.
bool is_same_or_below(std::string_view ancestor, std::string_view path);

}  // namespace platform
