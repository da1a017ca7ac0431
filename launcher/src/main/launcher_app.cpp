#include "main/launcher_app.hpp"

#include <fmt/format.h>

#include "main/dispatcher.hpp"
#include "main/hardware_info.hpp"
#include "main/startup.hpp"
#include "pc_checks/pc_fixes.hpp"
#include "pc_checks/shader_replace.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/startup_trace.hpp"
#include "updater/launcher_swap.hpp"
#include "updater/rollback.hpp"

namespace launcher {

common::Result<> LauncherApp::setup(AppHandle& app, WindowHost& windows) {
    // An update that has not been committed or rolled back comes first; then the swap's side copies.
    if (auto r = updater::recover_interrupted_update(); !r) return r;
    (void)updater::remove_stale_launcher_copies();
    platform::trace_startup_step("update recovery");

    auto data_dir = choose_data_dir(roaming_folder_);
    if (!data_dir) return std::unexpected(data_dir.error());

    std::string webview = platform::join(*data_dir, "webview");
    if (auto r = platform::create_folders(webview); !r) return r;
    platform::trace_startup_step("data folder");

    auto state = std::make_shared<Launcher>();
    state->data_dir = *data_dir;
    if (update_network_) state->update_network = update_network_;
    state->run_services = run_services();
    if (runtime_sources_) state->runtime_sources = runtime_sources_;
    launcher_ = std::move(state);
    app_ = &app;

    return windows.create_main_window(webview);
}

void LauncherApp::use_roaming_folder(std::string folder) { roaming_folder_ = std::move(folder); }

void LauncherApp::use_update_network(updater::UpdaterNetwork network) {
    update_network_ = std::make_shared<const updater::UpdaterNetwork>(std::move(network));
}

process::RunServices run_services() {
    process::RunServices services;
    services.gpu_name = [] { return read_hardware_info().gpu; };
    services.apply_nvidia_profile_elevated = pc_checks::apply_nvidia_profile_elevated;
    services.scan_foreign_shaders = [](const settings::Config& config,
                                       const std::string& runtime_folder) -> std::optional<process::ForeignShaders> {
        auto folder = pc_checks::find_shader_replace_dir(config, runtime_folder);
        if (!folder) return std::nullopt;
        auto scan = pc_checks::scan_shader_replace(*folder);
        return process::ForeignShaders{scan.foreign_files.size(), scan.pack_version_found};
    };
    return services;
}

void LauncherApp::use_runtime_sources(runtimes::RuntimeSources sources) {
    runtime_sources_ = std::make_shared<const runtimes::RuntimeSources>(std::move(sources));
}

bool LauncherApp::dispatch(std::string_view command, CommandArguments args, Reply reply) {
    return dispatch_command(launcher_, *app_, command, std::move(args), std::move(reply));
}

void LauncherApp::window_event(WindowEvent event) {
    if (event != WindowEvent::close_requested || !launcher_) return;
    (void)stop_run(*launcher_->run_slot);
}

std::string setup_failure_report(const common::Error& error) {
    return fmt::format("error while running the launcher's setup step: {}\n", error.outermost());
}

}  // namespace launcher
