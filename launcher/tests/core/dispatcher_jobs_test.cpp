// Blocking jobs of asynchronous commands reply exactly once, also when they end abnormally.

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "common/worker_pool.hpp"
#include "main/dispatcher.hpp"

namespace {

class PoolApp final : public launcher::AppHandle {
public:
    void emit_json(const std::string&, std::string_view) override {}
    void exit(int) override {}
    void spawn_blocking(std::function<void()> job) override { pool.spawn(std::move(job)); }
    common::WorkerPool pool;
};

common::Result<launcher::JsonValue> run_job(PoolApp& app, std::function<common::Result<launcher::JsonValue>()> body) {
    auto promise = std::make_shared<std::promise<common::Result<launcher::JsonValue>>>();
    auto calls = std::make_shared<std::atomic<int>>(0);
    launcher::run_blocking_job(app, "pc_checks", std::move(body), [promise, calls](auto r) {
        if (calls->fetch_add(1) == 0) promise->set_value(std::move(r));
    });
    auto f = promise->get_future();
    // A guard against a hang: a loaded machine may take its time to run the job.
    EXPECT_EQ(f.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    auto result = f.get();
    EXPECT_EQ(calls->load(), 1);
    return result;
}

TEST(BlockingJobs, ValueFailureAndAbnormalEndEachReplyOnce) {
    PoolApp app;
    auto ok = run_job(app, [] { return common::Result<launcher::JsonValue>(launcher::JsonValue{1, 2}); });
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, (launcher::JsonValue{1, 2}));

    auto failed = run_job(app, []() -> common::Result<launcher::JsonValue> { return common::fail("Reading x"); });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), "Reading x");

    auto crashed = run_job(app, []() -> common::Result<launcher::JsonValue> { throw std::runtime_error("boom"); });
    ASSERT_FALSE(crashed);
    EXPECT_EQ(crashed.error().text(), "The pc_checks task ended abnormally: boom");
}

}  // namespace
