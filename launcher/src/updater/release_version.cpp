#include "updater/release_version.hpp"

#include <vector>

#include "common/text.hpp"

namespace updater {

namespace {

std::optional<std::uint64_t> parse_part(std::string_view part) {
    if (!part.empty() && part.front() == '+') part.remove_prefix(1);
    if (part.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : part) {
        if (c < '0' || c > '9') return std::nullopt;
        auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

std::optional<ReleaseVersion> parse_release_version(std::string_view text) {
    text = common::trim_unicode(text);
    if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);

    ReleaseVersion v;
    std::string_view core = text;
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        core = text.substr(0, dash);
        v.pre = std::string(text.substr(dash + 1));
    }
    auto parts = common::split(core, '.');
    if (parts.empty() || parts.size() > 3) return std::nullopt;
    std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto n = parse_part(parts[i]);
        if (!n) return std::nullopt;
        *fields[i] = *n;
    }
    return v;
}

std::strong_ordering compare_release_versions(const ReleaseVersion& a, const ReleaseVersion& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    if (a.pre.empty() || b.pre.empty()) return a.pre.empty() <=> b.pre.empty();
    // Byte order of unsigned bytes; std::string_view compares with char_traits<char>, which compares as
    // unsigned char.
    return std::string_view(a.pre).compare(b.pre) <=> 0;
}

}  // namespace updater
