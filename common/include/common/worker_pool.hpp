#pragma once
// A pool of threads for blocking jobs. It grows when every worker is busy (up to a cap) so a long job
// never holds up a short one; idle workers wait for the next job. Jobs are never waited for at exit.

#include <cstddef>
#include <functional>
#include <memory>

namespace common {

class WorkerPool {
public:
    explicit WorkerPool(std::size_t max_threads = 64);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues a job. Jobs catch their own failures; an exception that still escapes is dropped so the
    // worker goes on.
    void spawn(std::function<void()> job);
    // How many workers are waiting for a job right now (for tests and diagnostics).
    std::size_t idle_workers() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace common
