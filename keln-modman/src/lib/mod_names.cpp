#include "lib/mod_names.hpp"

#include <array>

#include <fmt/format.h>

#include "common/text.hpp"
#include "platform/path.hpp"

namespace modman {

namespace {

std::string_view extension_of(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

// The text before the first dot, trailing spaces removed, ASCII letters upper-cased.
std::string device_stem(std::string_view name) {
    auto stem = name.substr(0, std::min(name.find('.'), name.size()));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    return common::ascii_upper(stem);
}

bool is_reserved_device(std::string_view stem) {
    static constexpr std::array<std::string_view, 6> plain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (auto r : plain)
        if (stem == r) return true;
    if (!stem.starts_with("COM") && !stem.starts_with("LPT")) return false;
    auto rest = stem.substr(3);
    if (rest.size() == 1 && rest[0] >= '0' && rest[0] <= '9') return true;
    // The superscript digits one, two and three count as digits for device names.
    return rest == "\u00B9" || rest == "\u00B2" || rest == "\u00B3";
}

}  // namespace

bool has_mod_extension(std::string_view file_name) {
    auto ext = extension_of(file_name);
    return common::iequals_ascii(ext, "dll") || common::iequals_ascii(ext, "asi");
}

bool is_asi_name(std::string_view file_name) { return common::iequals_ascii(extension_of(file_name), "asi"); }

bool names_match(std::string_view a, std::string_view b) { return common::iequals_ascii(a, b); }

ModResult<std::optional<std::size_t>> match_mod_name(const std::vector<std::string>& file_names,
                                                     std::string_view name) {
    for (std::size_t i = 0; i < file_names.size(); ++i)
        if (names_match(file_names[i], name)) return std::optional<std::size_t>(i);
    // Only names that are not valid UTF-8 change when shown; every other name failed the match above.
    const auto shown = common::utf8_lossy(name);
    std::optional<std::size_t> found;
    std::size_t alike = 0;
    for (std::size_t i = 0; i < file_names.size(); ++i) {
        if (common::is_valid_utf8(file_names[i]) || !names_match(common::utf8_lossy(file_names[i]), shown)) continue;
        if (!found) found = i;
        ++alike;
    }
    if (alike > 1)
        return mod_fail(ModErrorKind::InvalidInput,
                        fmt::format("{} could be any of {} files whose names are not valid text; rename them",
                                    common::printable(name), alike));
    return found;
}

std::optional<std::string_view> load_order_line_problem(std::string_view name) {
    if (name.empty()) return "an empty name";
    if (!common::is_valid_utf8(name)) return "a name that is not valid text";
    if (name.find_first_of("\r\n") != std::string_view::npos) return "a name holding a line break";
    if (name.starts_with('#') || common::trim_unicode(name) != name) return "a name starting with # or a space";
    return std::nullopt;
}

bool reads_back_as_load_order_line(std::string_view name) { return !load_order_line_problem(name); }

ModResult<> validate_mod_name(std::string_view name) {
    auto refuse = [&] {
        return mod_fail(
            ModErrorKind::InvalidInput,
            fmt::format("{} is not a mod file name (a .dll or .asi file, without folders)", common::printable(name)));
    };
    if (name.find_first_of("/\\:") != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return refuse();
    if (platform::file_name(name) != name) return refuse();
    if (!has_mod_extension(name)) return refuse();
    if (is_reserved_device(device_stem(name))) return refuse();
    return {};
}

}  // namespace modman
