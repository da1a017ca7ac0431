#include "platform/startup_trace.hpp"

#include <chrono>
#include <cstdio>

#include "platform/env.hpp"

namespace platform {

namespace {

struct TraceClock {
    bool enabled = false;
    // The process's start on the steady clock: now less its age (this moment when the age is unknown).
    std::chrono::steady_clock::time_point start;
};

const TraceClock& trace_clock() {
    static const TraceClock clock = [] {
        TraceClock c;
        c.enabled = get_env("SORVANE_TRACE_STARTUP").value_or("") == "1";
        const auto now = std::chrono::steady_clock::now();
        const double age = c.enabled ? process_age_ms().value_or(0.0) : 0.0;
        c.start = now - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double, std::milli>(age));
        return c;
    }();
    return clock;
}

}  // namespace

bool startup_trace_enabled() { return trace_clock().enabled; }

void trace_startup_step(std::string_view step) {
    const TraceClock& clock = trace_clock();
    if (!clock.enabled) return;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - clock.start).count();
    std::fprintf(stderr, "[sorvane] startup %.*s %.1f\n", static_cast<int>(step.size()), step.data(), ms);
    std::fflush(stderr);
}

}  // namespace platform
