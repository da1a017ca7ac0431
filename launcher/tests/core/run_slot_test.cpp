#include <gtest/gtest.h>

#include <stdexcept>

#include "main/dispatcher.hpp"
#include "main/launcher_state.hpp"

namespace launcher {
namespace {

TEST(RunSlot, ActiveExactlyWhileAKindIsRecorded) {
    RunSlotLock slot;
    EXPECT_FALSE(is_run_active(slot));
    (**slot.lock().guard).active_kind = Kind::shaders;
    EXPECT_TRUE(is_run_active(slot));
    (**slot.lock().guard).active_kind.reset();
    EXPECT_FALSE(is_run_active(slot));
}

TEST(RunSlot, ABrokenSlotEndsTheCallerAbnormally) {
    RunSlotLock slot;
    slot.mark_broken();
    EXPECT_THROW(is_run_active(slot), std::runtime_error);
}

TEST(RunSlot, StopWithoutARunChangesNothing) {
    RunSlotLock slot;
    EXPECT_TRUE(stop_run(slot));
    EXPECT_FALSE((**slot.lock().guard).stop_requested);
}

class NoEventsApp final : public AppHandle {
public:
    void emit_json(const std::string&, std::string_view) override { ++events; }
    void exit(int) override {}
    void spawn_blocking(std::function<void()> job) override { job(); }
    int events = 0;
};

// While an installation holds install_lock, or after one ended abnormally and left it broken, a start is
// refused and the run slot is not touched.
TEST(StartProcess, RefusedWhileARuntimeInstallationHoldsItsLock) {
    for (bool broken : {false, true}) {
        auto state = std::make_shared<Launcher>();
        state->data_dir = "/nonexistent";
        auto held = state->install_lock->try_lock();
        ASSERT_TRUE(held.ok());
        if (broken) {
            held.guard->release();
            state->install_lock->mark_broken();
        }
        NoEventsApp app;
        common::Result<JsonValue> reply;
        dispatch_command(state, app, "start_process",
                         common::json::tree_from_value(
                             {{"config", JsonValue::object()}, {"kind", "play"}, {"changes", JsonValue::object()}}),
                         [&](common::Result<JsonValue> r) { reply = std::move(r); });
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error().text(), "Runtime installation is in progress");
        EXPECT_FALSE(is_run_active(*state->run_slot));
        EXPECT_EQ(app.events, 0);
    }
}

}  // namespace
}  // namespace launcher
