// Applies an update archive to an install folder the way install_update does once the archive is
// verified: the install lock file, then the journaled apply. Usage: update-apply-bench ARCHIVE FOLDER
#include <cstdio>

#include "platform/file.hpp"
#include "platform/program_entry.hpp"
#include "updater/apply_update.hpp"
#include "updater/rollback.hpp"

int program_main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: update-apply-bench ARCHIVE FOLDER\n");
        return 2;
    }
    auto archive = platform::File::open_read(argv[1]);
    if (!archive) {
        std::fprintf(stderr, "%s\n", archive.error().text().c_str());
        return 1;
    }
    auto lock = updater::lock_install_folder(argv[2]);
    if (!lock) {
        std::fprintf(stderr, "%s\n", lock.error().text().c_str());
        return 1;
    }
    updater::ThisProgram program;
    auto applied = updater::apply_update_archive(std::move(*archive), argv[2], program);
    if (!applied) {
        std::fprintf(stderr, "%s\n", applied.error().text().c_str());
        return 1;
    }
    return 0;
}
