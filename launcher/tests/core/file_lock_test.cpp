// A file lock left broken by a holder that ended abnormally does not stop the launcher: the commands that
// take it still run and reply.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "main/dispatcher.hpp"
#include "testing/temp_dir.hpp"

namespace {

class NoJobsApp final : public launcher::AppHandle {
public:
    void emit_json(const std::string&, std::string_view) override {}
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
    } catch (const std::runtime_error&) {}
    ASSERT_TRUE(state->file_lock->is_broken());

    NoJobsApp app;
    int replies = 0;
    common::Result<launcher::JsonValue> reply;
    const bool known = launcher::dispatch_command(
        state, app, "reset_bindings", common::json::tree_from_value({{"bindingsPath", ""}, {"gameDir", ""}}),
        [&](common::Result<launcher::JsonValue> r) {
        ++replies;
        reply = std::move(r);
    });
    EXPECT_TRUE(known);
    EXPECT_EQ(replies, 1);
    ASSERT_TRUE(reply) << reply.error().text();
    EXPECT_EQ((*reply)["exists"], true);
}

// The two imports run only while they hold file_lock: a held lock keeps them from replying.
TEST(FileLock, ImportsWaitForTheLock) {
    testing_support::TempDir dir;
    auto state = std::make_shared<launcher::Launcher>();
    state->data_dir = dir.path();
    NoJobsApp app;
    // clang-format off
    const std::pair<std::string, launcher::JsonValue> commands[] = {
        {"import_saves", {{"source", dir.at("none")}, {"dataDir", dir.at("data")}}},
        {"import_from_dravik",
         {{"config", launcher::JsonValue::object()}, {"sourceDir", dir.at("none")}, {"options", {true, true, true, true}}}},
    };
    // clang-format on
    for (const auto& [command, args] : commands) {
        std::atomic<int> replies = 0;
        std::thread caller;
        {
            auto held = state->file_lock->lock();
            caller = std::thread([&] {
                launcher::dispatch_command(state, app, command, common::json::tree_from_value(args),
                                           [&](common::Result<launcher::JsonValue>) { ++replies; });
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(replies.load(), 0) << command << " replied while the lock was held";
        }
        caller.join();
        EXPECT_EQ(replies.load(), 1) << command;
    }
}

}  // namespace
