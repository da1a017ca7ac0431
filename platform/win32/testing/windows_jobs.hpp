#pragma once
// Starting a process out of the caller's job, for the Windows tests (built into the test support only).

#include <string>
#include <vector>

namespace platform_test {

// Starts `argv` with CREATE_BREAKAWAY_FROM_JOB, sharing the caller's standard streams, and does not wait for
// it. Returns an empty text when it started, else the system's error ("code N: ...").
std::string start_out_of_job(const std::vector<std::string>& argv);

}  // namespace platform_test
