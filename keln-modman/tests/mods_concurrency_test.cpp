// Two programs changing one mods folder at the same time: no mod is ever lost or duplicated.

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>

#include "lib/folder_lock.hpp"
#include "platform/fs.hpp"
#include "testing/temp_dir.hpp"
#include "tool_runner.hpp"

namespace {

using namespace mods_tests;
using Args = std::vector<std::string>;
namespace fs = std::filesystem;

// Every file below the mods folder, by content: how many copies of each there are, and where.
struct Census {
    std::map<std::string, int> copies;  // content -> number of files holding it
    int enabled = 0;                    // files directly in the mods folder named a.dll
    int leftovers = 0;                  // anything else directly in the mods folder (temporary files)
};

Census take_census(const std::string& mods) {
    Census census;
    for (const auto& entry : fs::recursive_directory_iterator(mods)) {
        if (!entry.is_regular_file() || entry.path().filename() == modman::kFolderLockFile) continue;
        auto bytes = platform::read_file(entry.path().string()).value_or("?");
        ++census.copies[bytes];
        if (entry.path().parent_path() == fs::path(mods)) {
            if (entry.path().filename() == "a.dll") ++census.enabled;
            else ++census.leftovers;
        }
    }
    return census;
}

// Runs both command lines at the same moment and returns their exit codes.
std::pair<int, int> run_together(const Args& first, const Args& second, const std::string& cwd) {
    auto a = std::async(std::launch::async, [&] { return run_tool(first, cwd).exit_code; });
    auto b = std::async(std::launch::async, [&] { return run_tool(second, cwd).exit_code; });
    return {a.get(), b.get()};
}

constexpr int kRounds = 25;

TEST(ModsConcurrency, TwoOverwritingAddsKeepEveryCopy) {
    for (int round = 0; round < kRounds; ++round) {
        testing_support::TempDir dir;
        dir.write("m/a.dll", "old");
        dir.write("one/a.dll", "one");
        dir.write("two/a.dll", "two");
        auto [x, y] = run_together({"--dir", "m", "add", "--overwrite", "one/a.dll"},
                                   {"--dir", "m", "add", "--overwrite", "two/a.dll"}, dir.path());
        auto census = take_census(dir.at("m"));
        EXPECT_EQ(census.copies["old"], 1) << "round " << round;
        EXPECT_EQ(census.copies["one"], x == 0 ? 1 : 0) << "round " << round;
        EXPECT_EQ(census.copies["two"], y == 0 ? 1 : 0) << "round " << round;
        EXPECT_TRUE(x == 0 || y == 0) << "round " << round;
        EXPECT_EQ(census.enabled, 1) << "round " << round;
        EXPECT_EQ(census.leftovers, 0) << "round " << round;
    }
}

TEST(ModsConcurrency, MovesRacingEachOtherNeverLoseTheMod) {
    const std::pair<Args, Args> races[] = {
        {{"--dir", "m", "disable", "a.dll"}, {"--dir", "m", "remove", "a.dll"}},
        {{"--dir", "m", "disable", "a.dll"}, {"--dir", "m", "disable", "A.DLL"}},
        {{"--dir", "m", "remove", "a.dll"}, {"--dir", "m", "remove", "a.dll"}},
        {{"--dir", "m", "disable", "a.dll"}, {"--dir", "m", "order", "a.dll", "1"}},
    };
    for (const auto& [first, second] : races) {
        for (int round = 0; round < kRounds; ++round) {
            testing_support::TempDir dir;
            dir.write("m/a.dll", "mod");
            dir.write("m/removed/a.dll", "set aside earlier");
            run_together(first, second, dir.path());
            auto census = take_census(dir.at("m"));
            EXPECT_EQ(census.copies["mod"], 1) << first[2] << " and " << second[2] << ", round " << round;
            EXPECT_EQ(census.copies["set aside earlier"], 1) << first[2] << " and " << second[2];
        }
    }
}

// The launcher and the tool may change one folder at the same time; every change holds the folder's lock, so
// a copy found by one program is never moved away by another before the first is done with it.
TEST(ModsConcurrency, EightProgramsChangingOneModLeaveItInOnePlace) {
    testing_support::TempDir dir;
    dir.write("m/a.dll", "first");
    dir.write("src/a.dll", "new");
    // clang-format off
    const std::vector<Args> cycle = {
        {"add", "--overwrite", "src/a.dll"}, {"disable", "a.dll"}, {"add", "src/a.dll"},
        {"enable", "a.dll"},                 {"order", "a.dll", "1"}, {"disable", "A.DLL"},
    };
    // clang-format on
    constexpr int kPrograms = 8;
    constexpr int kOperations = 30;
    // What the programs said about the folder being in the state that must never be: two live copies.
    std::vector<std::future<int>> programs;
    for (int p = 0; p < kPrograms; ++p) {
        programs.push_back(std::async(std::launch::async, [&, p] {
            int saw_two_copies = 0;
            for (int i = 0; i < kOperations; ++i) {
                Args args = {"--dir", "m"};
                const auto& op = cycle[static_cast<std::size_t>(p + i) % cycle.size()];
                args.insert(args.end(), op.begin(), op.end());
                if (run_tool(args, dir.path()).err.find("is both enabled and disabled") != std::string::npos)
                    ++saw_two_copies;
            }
            return saw_two_copies;
        }));
    }
    for (auto& program : programs) EXPECT_EQ(program.get(), 0);

    EXPECT_NE(platform::is_file(dir.at("m/a.dll")), platform::is_file(dir.at("m/disabled/a.dll")));
    for (const auto& entry : fs::directory_iterator(dir.at("m"))) {
        auto name = entry.path().filename().string();
        EXPECT_TRUE(name == "a.dll" || name == "disabled" || name == "removed" || name == "load-order.txt" ||
                    name == modman::kFolderLockFile)
            << name;
    }
    EXPECT_EQ(run_tool({"--dir", "m", "disable", "a.dll"}, dir.path()).exit_code, 0);
    EXPECT_EQ(run_tool({"--dir", "m", "enable", "a.dll"}, dir.path()).exit_code, 0);
}

}  // namespace
