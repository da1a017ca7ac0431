#pragma once
// The one run of the runtime: its kind, the slot that records it, and the two operations other areas use
// on it (stop it, ask whether one is active).

#include <optional>
#include <string_view>

#include "common/error.hpp"
#include "common/json.hpp"
#include "common/locks.hpp"
#include "platform/process.hpp"

namespace process {

// The kind of a run of the runtime, in the order of its label table.
enum class Kind : unsigned char { play, shaders, profile };

// "play", "shaders", "profile"
std::string_view kind_name(Kind kind);
// "Play", "Prepare Shaders", "NVIDIA Shader Profile"
std::string_view kind_label(Kind kind);
std::optional<Kind> kind_from_name(std::string_view name);
// A Kind from JSON: its text compared exactly; anything else fails with
// "unknown variant `{text}`, expected one of `play`, `shaders`, `profile`".
common::Result<Kind> read_kind(const common::json::Node& node);

// The current run. Idle: no child, no stop request, no kind.
struct RunSlot {
    // The runtime process the runner started, with its handles; only the runner puts one here or takes it
    // out. Dropping it closes its handles.
    std::optional<platform::ChildProcess> child;
    bool stop_requested = false;
    std::optional<Kind> active_kind;  // a run is active exactly while this holds a kind
};

using RunSlotLock = common::Guarded<RunSlot>;

// Holds the slot. A slot left broken by a holder that ended abnormally is a fatal stop of the launcher.
common::Guard<RunSlot> hold_run_slot(RunSlotLock& slot);

// Sets the stop request of the active run and ends its process when one is running; does not wait and
// sends no event (the runner reports the end). Nothing happens when no run is active. Errors: the failed
// "has it ended" query (the system's error alone); a failed termination under "Stopping sorvane.exe".
common::Result<> stop_run(RunSlotLock& slot);

// True while the slot records a run kind: a run is being prepared, running or reporting its end.
// Waits for the slot. A slot left broken by a crashed holder throws, so a calling job ends abnormally
// instead of installing beside a run in an unknown state.
bool is_run_active(RunSlotLock& slot);

}  // namespace process
