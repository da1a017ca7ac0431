#include "process/runs.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "settings/config_file.hpp"
#include "settings/path_checks.hpp"

namespace process {

common::Result<> start_run(const std::shared_ptr<RunSlotLock>& run_slot, EventSink emit, const std::string& data_dir,
                           settings::Config config, Kind kind, settings::SettingsChanges changes,
                           RunServices services) {
    return start_run(run_slot, std::move(emit), data_dir, std::move(config), kind, std::move(changes),
                     std::move(services), current_launch_context());
}

common::Result<> start_run(const std::shared_ptr<RunSlotLock>& run_slot, EventSink emit, const std::string& data_dir,
                           settings::Config config, Kind kind, settings::SettingsChanges changes, RunServices services,
                           LaunchContext launch) {
    auto slot = hold_run_slot(*run_slot);
    if (slot->active_kind) return common::fail("An operation is already running");
    if (auto r = settings::validate_config(config); !r) return r;
    if (auto r = settings::check_path_field("kelnExe", config.paths.keln_exe); !r) return r;
    auto runtime_folder = platform::parent(config.paths.keln_exe);
    if (!runtime_folder) return common::fail("The KELN executable needs a parent directory");

    auto command = build_launch_command(config, *runtime_folder, kind, launch);
    if (!command) return std::unexpected(std::move(command.error()));
    if (kind == Kind::play) {
        if (auto r = settings::save_settings_ini(config.paths.data_dir, changes); !r)
            return std::unexpected(std::move(r.error()));
    }
    std::string logs = platform::join(data_dir, "logs");
    if (auto r = platform::create_folders(logs); !r) return r;
    auto log = platform::File::open_append(platform::join(logs, "launcher.log"));
    if (!log) return std::unexpected(std::move(log.error()));

    ProcessStatus status;
    status.kind = kind;
    status.active = true;
    slot->child.reset();
    slot->stop_requested = false;
    slot->active_kind = kind;
    slot.release();

    status.message = fmt::format("Starting {}", kind_label(kind));
    if (emit) emit("process-status", common::json::write_compact(process_status_to_json(status)));

    RunContext context{std::move(status),   std::move(emit),   std::move(*log), std::move(config),
                       std::move(*command), *runtime_folder,   run_slot,        kind,
                       std::move(services), std::move(launch), OutputBuffers{}};
    try {
        std::thread(run_and_report, std::move(context)).detach();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "The launcher could not start the runner thread: %s\n", e.what());
        std::abort();
    }
    return {};
}

}  // namespace process
