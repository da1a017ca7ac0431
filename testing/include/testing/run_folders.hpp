#pragma once
// The folders a run of the runtime needs, laid out in a temporary folder, and the calls that the stand-in
// runtime records.

#include <string>
#include <vector>

#include "common/json.hpp"
#include "testing/temp_dir.hpp"

namespace testing_support {

struct RunFolders {
    std::string runtime, game, data, cache, exe;
};
// runtime/ (with shader-replace/ and an empty sorvane.exe), game/ (with the game's executable), gamedata/
// (with a title folder) and the path cache (not created).
RunFolders make_run_folders(const TempDir& dir);

// One JSON value per line of the file; none when the file is missing.
std::vector<common::json::Value> read_json_lines(const std::string& path);

}  // namespace testing_support
