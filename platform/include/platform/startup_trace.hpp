#pragma once
// Time stamps of the start-up steps, for finding where a start waits. With SORVANE_TRACE_STARTUP=1 in the
// environment each step writes one line to standard error:
//   [sorvane] startup <step> <milliseconds since the process started>
// Without it a step costs one check of a flag read once.

#include <optional>
#include <string_view>

namespace platform {

bool startup_trace_enabled();
void trace_startup_step(std::string_view step);

// How long ago the system started this process, in milliseconds; none when it cannot say.
std::optional<double> process_age_ms();

}  // namespace platform
