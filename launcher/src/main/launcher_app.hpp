#pragma once
// The launcher as the application sees it: the setup step, the command dispatcher and the window events.
// The desktop shell and the headless command host drive the same object.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "main/app.hpp"
#include "main/launcher_state.hpp"

namespace launcher {

class LauncherApp {
public:
    // The setup step: update recovery, stale copies, the data folder, `<data_dir>/webview`, the managed
    // state, then the window. The first failure ends start-up; no window has been shown then.
    common::Result<> setup(AppHandle& app, WindowHost& windows);

    // Handles one command from the page. Returns false when the name is none of the launcher's commands;
    // otherwise `reply` is called exactly once, at once for a synchronous command, later for an async one.
    bool dispatch(std::string_view command, CommandArguments args, Reply reply);

    // For test hosts only, before `setup`: the folder the data folder is chosen in place of the roaming
    // application-data folder (on Windows the system names that one whatever the environment says).
    // The launcher itself never calls it.
    void use_roaming_folder(std::string folder);
    // For test hosts only, before `setup`: how the updater reaches the network (a loopback server).
    // The launcher itself never calls it.
    void use_update_network(updater::UpdaterNetwork network);
    // For test hosts only, before `setup`: where runtime packages come from (a catalog of test packages, a
    // network setting that reaches a loopback server). The launcher itself never calls it.
    void use_runtime_sources(runtimes::RuntimeSources sources);

    // A close request stops the current run (errors dropped); the close itself is never held up.
    void window_event(WindowEvent event);

    // The managed state, present once the setup step has created it.
    const std::shared_ptr<Launcher>& state() const { return launcher_; }

private:
    AppHandle* app_ = nullptr;
    std::shared_ptr<Launcher> launcher_;
    std::optional<std::string> roaming_folder_;
    std::shared_ptr<const updater::UpdaterNetwork> update_network_;
    std::shared_ptr<const runtimes::RuntimeSources> runtime_sources_;
};

// What a run takes from the rest of the launcher: the GPU name from the hardware information, and the PC
// checks' elevated profile step and shader-replace scan.
process::RunServices run_services();

// The start-up failure report written to standard error before the process ends with status 101:
// it ends with the failure's outermost message.
std::string setup_failure_report(const common::Error& error);

}  // namespace launcher
