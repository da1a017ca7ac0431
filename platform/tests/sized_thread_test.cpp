#include "platform/sized_thread.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <thread>

namespace {

// Uses about `depth` KiB of stack; the frames cannot be merged or dropped.
std::size_t deep(std::size_t depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    frame[sizeof frame - 1] = 1;
    if (depth == 0) return frame[0] + frame[sizeof frame - 1];
    return deep(depth - 1) + frame[0] - static_cast<char>(depth) + 0 * frame[sizeof frame - 1];
}

TEST(SizedThread, RunsTheWorkOnAStackOfTheChosenSize) {
    // 12 MiB of frames: more than a default stack (1 MiB on Windows, 8 MiB on Linux); the room left is for
    // the larger frames of a sanitizer build.
    std::size_t result = 0;
    std::thread::id worker;
    auto ran = platform::run_on_sized_thread(256u << 20, [&] {
        worker = std::this_thread::get_id();
        result = deep(12 * 1024);
    });
    ASSERT_TRUE(ran) << ran.error().text();
    EXPECT_EQ(result, 1u);
    EXPECT_NE(worker, std::this_thread::get_id());
}

}  // namespace
