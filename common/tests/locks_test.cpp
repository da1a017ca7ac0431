#include "common/locks.hpp"

#include <gtest/gtest.h>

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

// Queues a long job, then a short one, and expects the short one to finish while the long one runs.
void expect_short_job_not_held_up(common::WorkerPool& pool) {
    std::atomic<bool> release{false}, short_done{false};
    pool.spawn([&] {
        while (!release) std::this_thread::yield();
    });
    pool.spawn([&] { short_done = true; });
    for (int i = 0; i < 2000 && !short_done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(short_done);
    release = true;
}

TEST(WorkerPool, ALongJobDoesNotHoldUpAShortOne) {
    common::WorkerPool pool;
    expect_short_job_not_held_up(pool);
}

TEST(WorkerPool, TwoJobsQueuedAtOnceForOneIdleWorkerBothRun) {
    common::WorkerPool pool;
    // Leave one worker idle.
    std::atomic<bool> first_done{false};
    pool.spawn([&] { first_done = true; });
    while (!first_done) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    expect_short_job_not_held_up(pool);
}

}  // namespace
