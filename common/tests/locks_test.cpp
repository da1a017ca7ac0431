#include "common/locks.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "common/worker_pool.hpp"

namespace {

using Lock = common::DataLessLock;

TEST(Locks, TryNeverWaitsAndReportsAHeldLock) {
    Lock lock;
    auto first = lock.try_lock();
    ASSERT_TRUE(first.ok());
    std::thread other([&] { EXPECT_EQ(lock.try_lock().state, Lock::State::held); });
    other.join();
    first.guard->release();
    EXPECT_TRUE(lock.try_lock().ok());
}

TEST(Locks, AHolderThatEndsAbnormallyLeavesTheLockBrokenForGood) {
    Lock lock;
    try {
        auto held = lock.lock();
        throw std::runtime_error("holder crashed");
    } catch (const std::runtime_error&) {}
    EXPECT_TRUE(lock.is_broken());
    // Later holders still get the lock, and learn that it is broken, every time.
    EXPECT_EQ(lock.try_lock().state, Lock::State::broken);
    EXPECT_EQ(lock.lock().state, Lock::State::broken);
}

TEST(Locks, AnOrdinaryReleaseDuringSomeoneElsesUnwindingDoesNotBreakIt) {
    // A guard made and dropped inside a destructor that runs during unwinding is not itself unwound.
    Lock lock;
    struct DuringUnwind {
        Lock& l;
        ~DuringUnwind() { auto g = l.lock(); }
    };
    try {
        DuringUnwind d{lock};
        throw 1;
    } catch (int) {}
    EXPECT_FALSE(lock.is_broken());
}

// Waits until `done` holds; false when it still does not after a minute (a guard against a hang: a loaded
// machine may take its time to run a thread).
template <class Done>
bool eventually(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Queues a long job, then a short one, and expects the short one to finish while the long one runs (the
// long one runs until the short one is done or the wait has given up).
void expect_short_job_not_held_up(common::WorkerPool& pool) {
    // Shared with the jobs, which may still be running when this returns.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto short_done = std::make_shared<std::atomic<bool>>(false);
    pool.spawn([release] {
        while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    pool.spawn([short_done] { *short_done = true; });
    EXPECT_TRUE(eventually([&] { return short_done->load(); }));
    *release = true;
}

TEST(WorkerPool, ALongJobDoesNotHoldUpAShortOne) {
    common::WorkerPool pool;
    expect_short_job_not_held_up(pool);
}

TEST(WorkerPool, TwoJobsQueuedAtOnceForOneIdleWorkerBothRun) {
    common::WorkerPool pool;
    // Leave one worker idle: it has run its job and waits for the next.
    pool.spawn([] {});
    ASSERT_TRUE(eventually([&] { return pool.idle_workers() == 1; }));
    expect_short_job_not_held_up(pool);
}

}  // namespace
