/*
 * Translates run kinds to and from text and gives locked access to the run slot. stop_run and
 * is_run_active both take the slot's lock for their whole body, so they must not be called by code
 * that already holds it. They treat a broken lock differently: the first ends the process, the
 * second throws.
 */
#include "main/launcher_state.hpp"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace launcher {

std::string_view kind_name(Kind kind) {
    switch (kind) {
        case Kind::play: return "play";
        case Kind::shaders: return "shaders";
        case Kind::profile: return "profile";
    }
    return "play";
}

std::string_view kind_label(Kind kind) {
    switch (kind) {
        case Kind::play: return "Play";
        case Kind::shaders: return "Prepare Shaders";
        case Kind::profile: return "NVIDIA Shader Profile";
    }
    return "Play";
}

// The reverse of kind_name, so the two must change together; unlike it, an unknown name has no
// fallback.
std::optional<Kind> kind_from_name(std::string_view name) {
    if (name == "play") return Kind::play;
    if (name == "shaders") return Kind::shaders;
    if (name == "profile") return Kind::profile;
    return std::nullopt;
}

void stop_run(RunSlotLock& slot) {
    auto held = slot.lock();
    if (held.state == RunSlotLock::State::broken) {
        std::fputs("The run slot was left broken by an earlier failure\n", stderr);
        std::abort();
    }
    RunSlot& run = **held.guard;
    // An idle slot is left untouched, so the stop flag is not set when there is no run.
    if (!run.active_kind) return;
    // Set even when no child process exists yet, so the request is recorded for a run that is
    // still starting.
    run.stop_requested = true;
    if (run.child) run.child->terminate();
}

bool is_run_active(RunSlotLock& slot) {
    auto held = slot.lock();
    if (held.state == RunSlotLock::State::broken) throw std::runtime_error("the run slot was left broken");
    return (**held.guard).active_kind.has_value();
}

}  // namespace launcher
