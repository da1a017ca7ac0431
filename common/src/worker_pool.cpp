#include "common/worker_pool.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace common {

struct WorkerPool::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    std::size_t threads = 0;
    std::size_t idle = 0;
    std::size_t max_threads = 0;
};

WorkerPool::WorkerPool(std::size_t max_threads) : shared_(std::make_shared<Shared>()) {
    shared_->max_threads = max_threads ? max_threads : 1;
}

// Workers are detached and keep the shared state alive; at exit they are not waited for.
WorkerPool::~WorkerPool() = default;

void WorkerPool::spawn(std::function<void()> job) {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->jobs.push_back(std::move(job));
    // Idle workers count as free only until each has taken one queued job: a job queued before an idle
    // worker woke must not wait behind the one that worker is about to take.
    if (shared_->jobs.size() > shared_->idle && shared_->threads < shared_->max_threads) {
        ++shared_->threads;
        std::thread([s = shared_] {
            std::unique_lock<std::mutex> l(s->mutex);
            for (;;) {
                while (s->jobs.empty()) {
                    ++s->idle;
                    s->wake.wait(l);
                    --s->idle;
                }
                auto next = std::move(s->jobs.front());
                s->jobs.pop_front();
                l.unlock();
                // A job reports its own abnormal end; the worker must outlive it either way.
                try {
                    next();
                } catch (...) {}
                l.lock();
            }
        }).detach();
    } else {
        shared_->wake.notify_one();
    }
}

std::size_t WorkerPool::idle_workers() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->idle;
}

}  // namespace common
