// A file lock left broken by a holder that ended abnormally does not stop the launcher: the commands that
// take it still run and reply.

#include <gtest/gtest.h>

#include <stdexcept>

#include "main/dispatcher.hpp"
#include "testing/temp_dir.hpp"

namespace {

class NoJobsApp final : public launcher::AppHandle {
public:
    void emit(const std::string&, launcher::JsonValue) override {}
    void exit(int) override {}
    void spawn_blocking(std::function<void()> job) override { job(); }
};

TEST(FileLock, ABrokenLockStillLetsItsCommandsRun) {
    testing_support::TempDir dir;
    auto state = std::make_shared<launcher::Launcher>();
    state->data_dir = dir.path();
    try {
        auto held = state->file_lock->lock();
        throw std::runtime_error("holder crashed");
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(state->file_lock->is_broken());

    NoJobsApp app;
    int replies = 0;
    common::Result<launcher::JsonValue> reply;
    const bool known = launcher::dispatch_command(state, app, "reset_bindings",
                                                  launcher::JsonValue{{"bindingsPath", ""}, {"gameDir", ""}},
                                                  [&](common::Result<launcher::JsonValue> r) {
                                                      ++replies;
                                                      reply = std::move(r);
                                                  });
    EXPECT_TRUE(known);
    EXPECT_EQ(replies, 1);
    ASSERT_TRUE(reply) << reply.error().text();
    EXPECT_EQ((*reply)["exists"], true);
}

}  // namespace
