#pragma once
// What the system implementations of the process launcher share.

#include "common/error.hpp"
#include "platform/process.hpp"

namespace platform {

// The refusals before anything starts: no program; a NUL in an argument, the folder or an environment
// value; an environment name that is empty or holds "=" (the messages of process.hpp's promise).
common::Result<> check_start(const ProcessStart& request);

// The start request of a captured run: its program, folder and environment (entries split into NAME and
// VALUE, refused unless they are NAME=VALUE), standard input piped when there is input and the null
// device otherwise, both outputs piped.
common::Result<ProcessStart> start_of_run(const RunRequest& request);

}  // namespace platform
