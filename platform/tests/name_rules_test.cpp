// The file-name rules of the systems, and the host's own.
#include <gtest/gtest.h>

#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace {

TEST(NameRules, DeviceNamesAndNamesThatNameThemselves) {
    struct Case {
        const char* name;
        bool device;
        bool itself_on_windows;
    };
    // clang-format off
    const Case cases[] = {
        {"nul", true, false},        {"NUL", true, false},        {"Con", true, false},
        {"aux.txt", true, false},    {"prn.tar.gz", true, false}, {"nul .txt", true, false},
        {"COM1", true, false},       {"lpt9.log", true, false},   {"com0", true, false},
        {"CONIN$", true, false},     {"conout$.x", true, false},
        {"null", false, true},       {"con-fig", false, true},    {"COM10", false, true},
        {"comx", false, true},       {"nul_", false, true},       {"x.nul", false, true},
        {"a.", false, false},        {"a ", false, false},        {"a:stream", false, false},
        {"a.b", false, true},        {".hidden", false, true},    {"", false, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(platform::is_device_name(c.name), c.device) << c.name;
        EXPECT_EQ(platform::names_itself(c.name, platform::windows_name_rules()), c.itself_on_windows) << c.name;
        // Linux takes every name but the empty one as written.
        EXPECT_EQ(platform::names_itself(c.name, platform::NameRules{}), *c.name != '\0') << c.name;
    }
}

TEST(NameRules, TheHostsRules) {
    const auto rules = platform::name_rules();
#ifdef _WIN32
    EXPECT_TRUE(rules.ignores_case && rules.drops_trailing_dots_and_blanks && rules.has_streams &&
                rules.has_device_names);
    EXPECT_FALSE(platform::running_executable_can_be_replaced());
    // The key folds case as the file systems do, beyond ASCII; names that differ otherwise keep apart.
    EXPECT_EQ(platform::name_key("Readme.MD"), platform::name_key("README.md"));
    EXPECT_EQ(platform::name_key("\xC3\xA9t\xC3\xA9"), platform::name_key("\xC3\x89T\xC3\x89"));  // été, ÉTÉ
    EXPECT_NE(platform::name_key("a.md"), platform::name_key("b.md"));
    EXPECT_EQ(platform::name_key("\xFF"), "\xFF");  // not UTF-8: kept as it is
#else
    EXPECT_FALSE(rules.ignores_case || rules.drops_trailing_dots_and_blanks || rules.has_streams ||
                 rules.has_device_names);
    EXPECT_TRUE(platform::running_executable_can_be_replaced());
    EXPECT_NE(platform::name_key("Readme.MD"), platform::name_key("README.md"));
#endif
    for (const char* pair : {"a.md", "A.md", "\xC3\xA9", "x"})
        EXPECT_EQ(platform::name_key(pair) == platform::name_key("a.md"), platform::same_name(pair, "a.md")) << pair;
}

}  // namespace
