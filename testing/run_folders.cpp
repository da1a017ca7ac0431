#include "testing/run_folders.hpp"

#include "common/text.hpp"
#include "platform/fs.hpp"

namespace testing_support {

RunFolders make_run_folders(const TempDir& dir) {
    RunFolders f;
    f.runtime = dir.mkdir("runtime");
    dir.mkdir("runtime/shader-replace");
    f.game = dir.mkdir("game");
    dir.write("game/game_scarlett_master.exe", "");
    f.data = dir.mkdir("gamedata");
    dir.mkdir("gamedata/7952987A");
    f.cache = dir.at("cache");
    f.exe = dir.write("runtime/sorvane.exe", "");
    return f;
}

std::vector<common::json::Value> read_json_lines(const std::string& path) {
    std::vector<common::json::Value> out;
    auto text = platform::read_file(path);
    if (!text) return out;
    for (auto line : common::split(*text, '\n'))
        if (!line.empty()) out.push_back(*common::json::parse(line));
    return out;
}

}  // namespace testing_support
