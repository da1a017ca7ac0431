#pragma once
// Release versions: "major[.minor[.patch]][-label]", with one optional leading "v" or "V".

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

struct ReleaseVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre;  // the pre-release label, everything after the first "-"; empty: a release
};

// None when the text is no version: Unicode white space around it and one leading "v"/"V" are allowed;
// one to three dot-separated parts, each an optional "+" and decimal digits that fit 64 bits.
std::optional<ReleaseVersion> parse_release_version(std::string_view text);

// Numbers first; with equal numbers a release is newer than a pre-release, and two labels compare as
// unsigned bytes (a label that begins the other is older).
std::strong_ordering compare_release_versions(const ReleaseVersion& a, const ReleaseVersion& b);

}  // namespace updater
