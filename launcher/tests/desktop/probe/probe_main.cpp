// The shell probe: the desktop shell with a page of its own and a small fake launcher, run under Xvfb by
// the desktop tests. Prints every line the page reports, then "close requested" and "status <n>".
// Built twice: with the bridge checks' page (desktop_shell_probe) and with the layout page, which draws the
// launcher's own frame with its stylesheet and reports what it measures (desktop_layout_probe). An optional
// window size follows the data folder.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "desktop/desktop_shell.hpp"
#include "desktop/page_files.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: desktop_shell_probe <web view data folder> [<width> <height>]\n");
        return 2;
    }
    const std::string data_dir = argv[1];
    desktop::AppDescription description;
    desktop::WindowRecord window;
    if (argc >= 4) {
        window.width = std::atoi(argv[2]);
        window.height = std::atoi(argv[3]);
    }
    description.windows.push_back(window);
    description.page_files = desktop::embedded_page_files();

    launcher::AppHandle* app = nullptr;
    desktop::ShellHooks hooks;
    hooks.setup = [&](launcher::AppHandle& handle, launcher::WindowHost& windows) {
        app = &handle;
        return windows.create_main_window(data_dir);
    };
    hooks.dispatch = [&](std::string_view cmd, const launcher::CommandArguments& sent, launcher::Reply reply) {
        const launcher::JsonValue args = common::json::tree_to_value(sent);
        if (cmd == "report") {
            std::printf("%s\n", args.value("line", std::string()).c_str());
            std::fflush(stdout);
            reply(nullptr);
        } else if (cmd == "burst") {
            const int count = args.value("count", 0);
            std::thread([app, count, reply] {
                for (int i = 0; i < count; ++i) app->emit("probe-event", launcher::JsonValue(i));
                reply(launcher::JsonValue("sent"));
            }).detach();
        } else if (cmd == "later") {
            std::thread([reply] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                reply(launcher::JsonValue("from a worker"));
            }).detach();
        } else if (cmd == "dropped") {
            // the reply goes away unanswered
        } else {
            return false;
        }
        return true;
    };
    hooks.window_event = [](launcher::WindowEvent event) {
        if (event == launcher::WindowEvent::close_requested) std::printf("close requested\n");
    };
    const int status = desktop::run_desktop_app(description, std::move(hooks));
    std::printf("status %d\n", status);
    // Ends as the launcher does: at once, without waiting for the web view's helper processes.
    std::fflush(stdout);
    std::_Exit(status);
}
