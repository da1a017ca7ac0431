#pragma once
// A runtime folder, game folder, data folder and cache path in a temporary folder, and a configuration
// that points at them: everything a run of each kind needs.

#include <string>

#include "platform/fs.hpp"
#include "settings/config.hpp"
#include "testing/temp_dir.hpp"

namespace process_tests {

struct RunFolders {
    testing_support::TempDir dir;
    std::string runtime, game, data, cache, exe;
    settings::Config config;

    RunFolders() {
        runtime = dir.mkdir("runtime");
        dir.mkdir("runtime/shader-replace");
        game = dir.mkdir("game");
        dir.write("game/game_scarlett_master.exe", "");
        data = dir.mkdir("gamedata");
        dir.mkdir("gamedata/7952987A");
        cache = dir.at("cache");
        exe = dir.write("runtime/sorvane.exe", "");
        config.paths.game_dir = game;
        config.paths.keln_exe = exe;
        config.paths.data_dir = data;
        config.paths.cache_dir = cache;
    }
};

}  // namespace process_tests
