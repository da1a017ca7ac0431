#include <windows.h>

#include "platform/startup_trace.hpp"

namespace platform {

// The process's creation time against the system time now, both in 100-nanosecond units.
std::optional<double> process_age_ms() {
    FILETIME created{}, exited{}, kernel{}, user{}, now{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return std::nullopt;
    GetSystemTimeAsFileTime(&now);
    const auto value = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    const unsigned long long from = value(created), to = value(now);
    if (to < from) return 0.0;
    return static_cast<double>(to - from) / 10000.0;
}

}  // namespace platform
