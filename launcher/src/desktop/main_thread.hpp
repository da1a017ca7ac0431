#pragma once
// The one thing the portable shell needs of a main loop: running a function on its thread.

#include <functional>

namespace desktop {

class MainThread {
public:
    virtual ~MainThread() = default;
    // Runs `work` on the main thread, after the work posted before it. Safe from any thread; never waits
    // for the main thread.
    virtual void post(std::function<void()> work) = 0;
};

}  // namespace desktop
