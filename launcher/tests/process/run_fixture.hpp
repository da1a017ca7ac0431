#pragma once
// A runtime folder, game folder, data folder and cache path in a temporary folder, and a configuration
// that points at them: everything a run of each kind needs.

#include <string>

#include "settings/config.hpp"
#include "testing/run_folders.hpp"
#include "testing/temp_dir.hpp"

namespace process_tests {

struct RunFolders {
    testing_support::TempDir dir;
    std::string runtime, game, data, cache, exe;
    settings::Config config;

    RunFolders() {
        auto f = testing_support::make_run_folders(dir);
        runtime = f.runtime;
        game = f.game;
        data = f.data;
        cache = f.cache;
        exe = f.exe;
        config.paths.game_dir = game;
        config.paths.keln_exe = exe;
        config.paths.data_dir = data;
        config.paths.cache_dir = cache;
    }
};

}  // namespace process_tests
