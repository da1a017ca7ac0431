// A small stand-in for the launcher that the update tests copy into a temporary install folder as
// sorvane-launcher.exe. It runs the updater's real code on its own executable:
//
//   update-driver                   the start-up: recovery of an interrupted update, then the side copies
//   update-driver install ARCHIVE   the start-up, then, holding its own folder's install lock file, the
//                                   archive received into the download's temporary file there as a
//                                   download is, installed, and the relaunch target started (unless
//                                   DRIVER_NO_RELAUNCH is set)
//
//   update-driver hold-lock FOLDER  takes FOLDER's install lock file, writes "held" to its output and keeps
//                                   the lock until its input ends (for the tests of a lock held elsewhere)
//   update-driver wait              writes "running" to its output and runs until its input ends, touching
//                                   nothing (a previous launcher that still runs)
//
// Each step appends one line to the file named by DRIVER_REPORT ("start ok", "start failed: …",
// "install ok", "install failed: …", then "operations N": the changing file operations counted).
// DRIVER_FAIL_AT="k[,k…]" fails those file operations (counting from 1); DRIVER_EXIT_AT=k ends the
// process right before the k-th, as a crash or power loss would; DRIVER_EXIT_BEFORE=name ends it right
// before the first operation of that name.

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "common/text.hpp"
#include "platform/env.hpp"
#include "platform/file.hpp"
#include "platform/path.hpp"
#include "platform/program_entry.hpp"
#include "updater/install_update.hpp"
#include "updater/launcher_swap.hpp"
#include "updater/rollback.hpp"
#include "updater/update_files.hpp"

namespace {

int operations = 0;

void report(const std::string& line) {
    auto path = platform::get_env("DRIVER_REPORT");
    if (!path) return;
    if (FILE* f = std::fopen(path->c_str(), "ab")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

void install_hook() {
    std::set<int> fail_at;
    std::string fails = platform::get_env("DRIVER_FAIL_AT").value_or("");
    for (auto item : common::split(fails, ','))
        if (!item.empty()) fail_at.insert(std::atoi(std::string(item).c_str()));
    int exit_at = std::atoi(platform::get_env("DRIVER_EXIT_AT").value_or("0").c_str());
    std::string exit_before = platform::get_env("DRIVER_EXIT_BEFORE").value_or("");
    updater::set_file_operation_hook([fail_at, exit_at, exit_before](std::string_view operation) -> common::Result<> {
        ++operations;
        if (operations == exit_at || operation == exit_before) std::_Exit(70);
        if (fail_at.contains(operations)) return common::fail("injected failure of " + std::string(operation));
        return {};
    });
}

int run_until_input_ends(const char* word) {
    std::printf("%s\n", word);
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {}
    return 0;
}

int hold_lock(const std::string& folder) {
    auto lock = updater::lock_install_folder(folder);
    if (!lock) {
        std::fprintf(stderr, "%s\n", lock.error().text().c_str());
        return 1;
    }
    return run_until_input_ends("held");
}

}  // namespace

int program_main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "hold-lock") return hold_lock(argv[2]);
    if (argc == 2 && std::string(argv[1]) == "wait") return run_until_input_ends("running");
    install_hook();
    updater::ThisProgram program;

    auto started = updater::recover_interrupted_update(program);
    report(started ? "start ok" : "start failed: " + started.error().text());
    (void)updater::remove_stale_launcher_copies(program);
    if (!started) {
        report("operations " + std::to_string(operations));
        return 101;
    }

    if (argc == 3 && std::string(argv[1]) == "install") {
        auto exe = program.executable_path();
        auto source = platform::File::open_read(argv[2]);
        if (!exe || !source) {
            report("install failed: cannot open the archive");
            return 1;
        }
        const std::string folder = *platform::parent(*exe);
        auto installed = [&]() -> common::Result<updater::InstalledUpdate> {
            auto lock = updater::lock_install_folder(folder);
            if (!lock) return std::unexpected(std::move(lock.error()));
            auto received = updater::receive_update_archive(*source, folder, {});
            if (!received) return std::unexpected(std::move(received.error()));
            return updater::install_verified_archive(program, *exe, std::move(*received), folder);
        }();
        report(installed ? "install ok" : "install failed: " + installed.error().text());
        report("operations " + std::to_string(operations));
        if (!installed) return 1;
        if (!platform::get_env("DRIVER_NO_RELAUNCH")) {
            if (auto r = program.start(installed->relaunch_target); !r) report("relaunch failed: " + r.error().text());
        }
        return 0;
    }
    report("operations " + std::to_string(operations));
    return 0;
}
