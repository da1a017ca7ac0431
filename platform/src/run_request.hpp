#pragma once
// What the system implementations of run_captured share: turning a RunRequest into a ProcessStart.

#include "common/error.hpp"
#include "platform/process.hpp"

namespace platform {

// The start request of a captured run: its program, folder and environment (entries split into NAME and
// VALUE, refused unless they are NAME=VALUE), standard input piped when there is input and the null
// device otherwise, both outputs piped.
common::Result<ProcessStart> start_of_run(const RunRequest& request);

}  // namespace platform
