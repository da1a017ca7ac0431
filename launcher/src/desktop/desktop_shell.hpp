#pragma once
// The desktop application: a main loop, the window `main` with its web view showing the embedded page,
// the command bridge, events to the page, the framework commands and a worker pool for blocking jobs.
// Built on GTK 3 and WebKitGTK in gtk/desktop_shell.cpp.

#include <functional>
#include <string>

#include "common/error.hpp"
#include "desktop/app_description.hpp"
#include "desktop/command_bridge.hpp"
#include "main/app.hpp"

namespace desktop {

struct ShellHooks {
    // Runs once on the main thread when the loop is ready; creates the window through the WindowHost.
    std::function<common::Result<>(launcher::AppHandle&, launcher::WindowHost&)> setup;
    // The report written to standard error when the setup step fails.
    std::function<std::string(const common::Error&)> setup_failure_report;
    Dispatch dispatch;
    std::function<void(launcher::WindowEvent)> window_event;
};

// The text in front of a failure to build the application.
inline constexpr const char* kStartFailure = "KELN Launcher failed to start";
inline constexpr int kStartFailureStatus = 101;

// Builds the application and runs its event loop. Returns the process exit status: 0 when the window has
// closed, 101 when the application could not be built or the setup step failed, or the status asked for
// through AppHandle::exit.
int run_desktop_app(const AppDescription& description, ShellHooks hooks);

}  // namespace desktop
