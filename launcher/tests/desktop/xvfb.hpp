#pragma once
// Whether the tests that need a display can run here: they start their program under xvfb-run.

#include "platform/process.hpp"

inline bool have_xvfb() {
    platform::RunRequest probe;
    probe.argv = {"sh", "-c", "command -v xvfb-run"};
    auto r = platform::run_captured(probe);
    return r && r->exit_code == 0;
}
