// The launcher program's entry: the build marker, the application description built on its own thread,
// then the desktop application with the launcher's setup step, dispatcher and window events.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "build_info/version.hpp"
#include "desktop/app_description.hpp"
#include "desktop/desktop_shell.hpp"
#include "main/launcher_app.hpp"
#include "platform/program_entry.hpp"
#include "platform/sized_thread.hpp"
#include "platform/startup_trace.hpp"

namespace {

// Kept in the executable; nothing reads it.
[[gnu::used]] constexpr auto kBuildMarker = std::to_array(build_info::build_marker);

constexpr std::size_t kDescriptionStack = 8u * 1024u * 1024u;

}  // namespace

int program_main(int, char**) {
    // Keep the marker referenced so no build step drops it.
    const char* volatile marker = kBuildMarker.data();
    (void)marker;
    platform::trace_startup_step("main");

    std::optional<common::Result<desktop::AppDescription>> built;
    auto started = platform::run_on_sized_thread(kDescriptionStack, [&] { built = desktop::build_app_description(); });
    if (!started) {
        std::fputs("unable to create thread with 8MiB stack\n", stderr);
        return desktop::kStartFailureStatus;
    }
    if (!built || !*built) {
        std::fprintf(stderr, "%s: %s\n", desktop::kStartFailure,
                     built ? built->error().text().c_str() : "the application description was not built");
        return desktop::kStartFailureStatus;
    }
    const desktop::AppDescription& description = **built;
    platform::trace_startup_step("application description");

    launcher::LauncherApp app;
    desktop::ShellHooks hooks;
    hooks.setup = [&](launcher::AppHandle& handle, launcher::WindowHost& windows) {
        return app.setup(handle, windows);
    };
    hooks.setup_failure_report = [](const common::Error& error) { return launcher::setup_failure_report(error); };
    hooks.dispatch = [&](std::string_view command, launcher::CommandArguments args, launcher::Reply reply) {
        return app.dispatch(command, std::move(args), std::move(reply));
    };
    hooks.window_event = [&](launcher::WindowEvent event) { app.window_event(event); };
    const int status = desktop::run_desktop_app(description, std::move(hooks));
    // Blocking jobs and run threads are never waited for: end the process here, before anything they may
    // still use is torn down.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}
