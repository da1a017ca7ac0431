#pragma once
// The managed state: one per process, created by the setup step and alive until the process ends.

#include <memory>
#include <string>

#include "common/locks.hpp"
#include "process/run_slot.hpp"
#include "process/runner.hpp"
#include "runtimes/runtime_commands.hpp"
#include "updater/release_check.hpp"

namespace launcher {

// The run slot and its operations belong to the runs (launcher/src/process); the launcher names them here.
using process::is_run_active;
using process::Kind;
using process::kind_label;
using process::kind_name;
using process::RunSlot;
using process::RunSlotLock;
using process::stop_run;

// Lock order: install_lock, then file_lock, then run_slot; nothing is taken while run_slot is held.
struct Launcher {
    std::string data_dir;  // the launcher's own data folder, fixed at start
    std::shared_ptr<common::DataLessLock> install_lock = std::make_shared<common::DataLessLock>();
    std::shared_ptr<common::DataLessLock> file_lock = std::make_shared<common::DataLessLock>();
    std::shared_ptr<RunSlotLock> run_slot = std::make_shared<RunSlotLock>();
    // How the updater reaches the release service (test hosts point it at a loopback server).
    std::shared_ptr<const updater::UpdaterNetwork> update_network = std::make_shared<updater::UpdaterNetwork>();
    // What a run takes from the rest of the launcher (hardware information, PC checks); set by the setup step.
    process::RunServices run_services;
    // Where runtime packages come from: the built-in catalog, unless a test host gave its own.
    std::shared_ptr<const runtimes::RuntimeSources> runtime_sources =
        std::make_shared<const runtimes::RuntimeSources>(runtimes::builtin_sources());
};

}  // namespace launcher
