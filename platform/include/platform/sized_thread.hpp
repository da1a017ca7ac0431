#pragma once
// Work run on a new thread of a chosen stack size, waited for at once.

#include <cstddef>
#include <functional>

#include "common/error.hpp"

namespace platform {

// Starts a thread with `stack_bytes` of stack, runs `work` on it and joins it. Fails (with nothing run)
// when the system refuses to create such a thread.
common::Result<> run_on_sized_thread(std::size_t stack_bytes, std::function<void()> work);

}  // namespace platform
