// Release versions: what parses, and the order against the launcher's own version.
#include <gtest/gtest.h>

#include "updater/release_version.hpp"

namespace {

using updater::compare_release_versions;
using updater::parse_release_version;

TEST(ReleaseVersion, Parsing) {
    // The defaults let a refused row stop after `false` and a row without a label leave out `pre`.
    struct Case {
        const char* text;
        bool parses;
        std::uint64_t major = 0, minor = 0, patch = 0;
        const char* pre = "";
    };
    // Missing minor and patch numbers count as 0, and a fourth number is refused. The label starts
    // after the first "-", so "1.2.3-beta-2" gives "beta-2". One leading v and one plus sign are
    // accepted, two are not. 18446744073709551615 is the largest 64-bit value; one more is
    // refused, not wrapped around.
    const Case cases[] = {
        {"1.2.3", true, 1, 2, 3},
        {"v1.2.3", true, 1, 2, 3},
        {"V1.2.3", true, 1, 2, 3},
        {" \t1.2.3\u3000", true, 1, 2, 3},
        {"vv1.2.3", false},
        {"1.2", true, 1, 2, 0},
        {"7", true, 7, 0, 0},
        {"1.2-rc", true, 1, 2, 0, "rc"},
        {"1.2.3.4", false},
        {"1.2.3.", false},
        {"1.", false},
        {"1..3", false},
        {"1.2.x", false},
        {"1.2.3+build", false},
        {"", false},
        {"v", false},
        {"01.002.3", true, 1, 2, 3},
        {"+1.2.3", true, 1, 2, 3},
        {"1.-2.3", false},
        {"1.2.3-rc.1", true, 1, 2, 3, "rc.1"},
        {"1.2.3-beta-2", true, 1, 2, 3, "beta-2"},
        {"1.2.3-", true, 1, 2, 3, ""},
        {"1.2.3 -rc", false},
        {"18446744073709551615.0.0", true, 18446744073709551615ull, 0, 0},
        {"18446744073709551616.0.0", false},
        {"++1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = parse_release_version(c.text);
        ASSERT_EQ(v.has_value(), c.parses);
        // A refused text has no fields to compare.
        if (!v) continue;
        EXPECT_EQ(v->major, c.major);
        EXPECT_EQ(v->minor, c.minor);
        EXPECT_EQ(v->patch, c.patch);
        EXPECT_EQ(v->pre, c.pre);
    }
}

TEST(ReleaseVersion, OrderAgainstTheCurrentVersion) {
    const auto current = *parse_release_version("0.3.0-pre");
    struct Case {
        const char* text;
        std::strong_ordering expected;
    };
    // The numbers decide first, so 0.3.1-alpha is above 0.3.0-pre. With equal numbers no label
    // beats any label, and otherwise the labels are compared: "pre2" is above its own prefix
    // "pre", and "PRE" is below it because 'P' is 0x50 and 'p' 0x70.
    const Case cases[] = {
        {"0.3.0", std::strong_ordering::greater},      {"0.3.0-pre", std::strong_ordering::equal},
        {"0.3.0-pre2", std::strong_ordering::greater}, {"0.3.0-rc", std::strong_ordering::greater},
        {"0.3.0-alpha", std::strong_ordering::less},   {"0.3.0-PRE", std::strong_ordering::less},
        {"0.2.9", std::strong_ordering::less},         {"0.3.1-alpha", std::strong_ordering::greater},
        {"1.0.0", std::strong_ordering::greater},      {"0.3", std::strong_ordering::greater},
        {"0.3.0-", std::strong_ordering::greater},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(compare_release_versions(*parse_release_version(c.text), current), c.expected);
    }
    // Labels compare as bytes: "rc.10" sorts before "rc.9"; a label above 0x7f sorts after ASCII.
    EXPECT_EQ(compare_release_versions(*parse_release_version("1-rc.10"), *parse_release_version("1-rc.9")),
              std::strong_ordering::less);
    // The bytes must be compared as unsigned: as a signed char 0xc3 would be negative and sort
    // before 'z' (0x7a).
    EXPECT_EQ(compare_release_versions(*parse_release_version("1-\xc3\xa9"), *parse_release_version("1-z")),
              std::strong_ordering::greater);
    // A trailing "-" is the same as no label.
    EXPECT_EQ(compare_release_versions(*parse_release_version("1.2.3-"), *parse_release_version("1.2.3")),
              std::strong_ordering::equal);
}

}  // namespace
