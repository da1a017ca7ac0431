#include "platform/absolute_path.hpp"

#include <gtest/gtest.h>

#include "platform/env.hpp"
#include "platform/path.hpp"

namespace {

#ifndef _WIN32  // paths from the root of this system; the Windows forms are in windows_fs_test.cpp
TEST(AbsolutePath, ResolvesDotsAsText) {
    struct Case {
        const char* path;
        const char* absolute;
    };
    // clang-format off
    const Case cases[] = {
        {"/a/./b/../c", "/a/c"}, {"/..", "/"}, {"/", "/"}, {"//x//y/", "/x/y"}, {"/a/b/../../..", "/"},
        {"/a/link/../b", "/a/b"},  // ".." removes the text before it; the disk is not asked
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(platform::absolute_path(c.path).value_or("<error>"), c.absolute) << c.path;
}
#endif

TEST(AbsolutePath, CompletesRelativePathsFromTheCurrentFolder) {
    auto cwd = platform::current_dir();
    ASSERT_TRUE(cwd);
    EXPECT_EQ(platform::absolute_path("x/..").value_or("<error>"), *cwd);
    EXPECT_EQ(platform::absolute_path("./m").value_or("<error>"), platform::join(*cwd, "m"));
    EXPECT_FALSE(platform::absolute_path(""));
}

}  // namespace
