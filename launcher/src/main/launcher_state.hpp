#pragma once
// The managed state: one per process, created by the setup step and alive until the process ends.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/locks.hpp"
#include "updater/release_check.hpp"

namespace launcher {

// The kind of a run of the runtime.
enum class Kind { play, shaders, profile };

// "play", "shaders", "profile"
std::string_view kind_name(Kind kind);
// "Play", "Prepare Shaders", "NVIDIA Shader Profile"
std::string_view kind_label(Kind kind);
std::optional<Kind> kind_from_name(std::string_view name);

// A running runtime process as the run slot holds it.
class RunChild {
public:
    virtual ~RunChild() = default;
    // Ends the process; errors are the caller's to drop or report.
    virtual void terminate() = 0;
};

// The one run of the runtime. Idle: no child, no stop request, no kind.
struct RunSlot {
    std::shared_ptr<RunChild> child;
    bool stop_requested = false;
    std::optional<Kind> active_kind;  // a run is active exactly while this holds a kind
};

using RunSlotLock = common::Guarded<RunSlot>;

// Lock order: install_lock, then file_lock, then run_slot; nothing is taken while run_slot is held.
struct Launcher {
    std::string data_dir;  // the launcher's own data folder, fixed at start
    std::shared_ptr<common::DataLessLock> install_lock = std::make_shared<common::DataLessLock>();
    std::shared_ptr<common::DataLessLock> file_lock = std::make_shared<common::DataLessLock>();
    std::shared_ptr<RunSlotLock> run_slot = std::make_shared<RunSlotLock>();
    // How the updater reaches the release service (test hosts point it at a loopback server).
    std::shared_ptr<const updater::UpdaterNetwork> update_network = std::make_shared<updater::UpdaterNetwork>();
};

// Marks a running process stopped and terminates it. Nothing happens when no run is active.
// A run slot left broken by a crashed holder is a fatal stop.
void stop_run(RunSlotLock& slot);

// True while the slot records a run kind: a run is being prepared, running or reporting its end.
// Waits for the slot. A slot left broken by a crashed holder throws, so a calling job ends abnormally
// instead of installing beside a run in an unknown state.
bool is_run_active(RunSlotLock& slot);

}  // namespace launcher
