#pragma once
// The start of a run, up to the moment the runner thread takes over.

#include <memory>
#include <string>

#include "common/error.hpp"
#include "process/run_events.hpp"
#include "process/run_slot.hpp"
#include "process/runner.hpp"
#include "settings/config.hpp"
#include "settings/settings_file.hpp"

namespace process {

// Claims the run slot for a run of `kind`: refuses while a run is active ("An operation is already
// running"), validates the configuration and the runtime's path, builds the command, applies the settings
// changes (play only), opens <data_dir>/logs/launcher.log, marks the slot, sends "Starting {label}" and
// starts the runner thread. A failure before the slot is marked leaves the slot as it was and sends no
// event. Called with `install_lock` and `file_lock` held.
common::Result<> start_run(const std::shared_ptr<RunSlotLock>& run_slot, EventSink emit, const std::string& data_dir,
                           settings::Config config, Kind kind, settings::SettingsChanges changes, RunServices services);
// The same with a given launch context (tests).
common::Result<> start_run(const std::shared_ptr<RunSlotLock>& run_slot, EventSink emit, const std::string& data_dir,
                           settings::Config config, Kind kind, settings::SettingsChanges changes, RunServices services,
                           LaunchContext launch);

}  // namespace process
