#include <gtest/gtest.h>

#include <stdexcept>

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

}  // namespace
}  // namespace launcher
