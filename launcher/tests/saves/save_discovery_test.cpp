#include "saves/save_discovery.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs.hpp"
#include "testing/links.hpp"
#include "testing/temp_dir.hpp"

namespace {

using saves::SaveSource;
using testing_support::TempDir;
namespace fs = std::filesystem;

// One save file at <data>/7952987A/saves/<rest>, dated `unix` seconds; rows name folders relative to the
// test folder, with '/' between their parts.
void save_at(const TempDir& dir, const std::string& data, const std::string& rest, std::int64_t unix = 1'700'000'000) {
    std::string path = dir.write(data + "/7952987A/saves/" + rest, "save");
    fs::last_write_time(path,
                        fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{unix}}));
}

std::vector<std::string> rows(const std::vector<SaveSource>& sources, const std::string& root) {
    std::vector<std::string> out;
    for (const auto& s : sources) {
        std::string where = s.data_dir.starts_with(root) ? s.data_dir.substr(root.size() + 1) : s.data_dir;
#ifdef _WIN32
        for (auto& c : where)
            if (c == '\\') c = '/';  // written with '/' below, as on every system
#endif
        out.push_back(where + " | " + s.label + " | " + std::to_string(s.slots) + " | " + std::to_string(s.newest));
    }
    return out;
}

TEST(FindSaves, CandidatesLabelsAndOrder) {
    TempDir dir;
    const std::string local = dir.mkdir("local");
    save_at(dir, "local/keln/data", "u/s/SARC0001", 1000);
    // Application-data folders whose names hold keln, americas or gta (any ASCII case): X/Y/data and
    // X/Y/Z/data are candidates, X/data and deeper folders are not.
    save_at(dir, "local/GTA Saves/inst/data", "u/s/SARC1", 5000);
    // Same time as the one before, and after it in candidate order (X/Y/data, then the X/Y/Z/data of that
    // Y): found after it. (Candidates from different folders X follow the system's listing order.)
    save_at(dir, "local/GTA Saves/inst/sub/data", "u/s/SARC1", 5000);
    save_at(dir, "local/GTA Saves/data", "u/s/SARC1", 9000);
    save_at(dir, "local/GTA Saves/inst/sub/deeper/data", "u/s/SARC1", 9000);
    save_at(dir, "local/myKeLnCopy/x/data", "u/s/SARC1", 3000);
    save_at(dir, "local/Americas/x/data", "u/s/SARC1", 2500);
    save_at(dir, "local/Other/x/data", "u/s/SARC1", 9000);
    save_at(dir, "picked", "u/s/SARC9", 2000);
    save_at(dir, "picked/data", "u/s/SARC9", 100);

    auto found = saves::find_saves(dir.at("configured"), dir.at("picked"), local);
    EXPECT_EQ(rows(found, dir.path()), (std::vector<std::string>{
                                           "local/GTA Saves/inst/data | GTA Saves | 1 | 5000",
                                           "local/GTA Saves/inst/sub/data | GTA Saves | 1 | 5000",
                                           "local/myKeLnCopy/x/data | myKeLnCopy | 1 | 3000",
                                           "local/Americas/x/data | Americas | 1 | 2500",
                                           "picked | Chosen folder | 1 | 2000",
                                           "local/keln/data | Ashmoor (AppData) | 1 | 1000",
                                           "picked/data | Chosen folder | 1 | 100",
                                       }));
}

TEST(FindSaves, OnlyEntriesTwoFoldersDownNamedSarcCount) {
    TempDir dir;
    save_at(dir, "p", "SARC0001");          // directly in saves
    save_at(dir, "p", "u/SARC0002");        // in saves/A
    save_at(dir, "p", "u/s/SARC0003", 10);  // counts
    save_at(dir, "p", "u/s/SARC", 20);      // exactly SARC counts
    save_at(dir, "p", "u/s/sarc0004", 99);  // letter case matters
    save_at(dir, "p", "u/s/SAR", 99);
    save_at(dir, "p", "u/s/x/SARC0005", 99);  // too deep
    const auto folder = dir.mkdir("p/7952987A/saves/u/s/SARC-folder");  // any kind of entry counts
    std::uint64_t folder_time = 30;
#ifdef _WIN32
    // A MinGW program cannot set a folder's time through std::filesystem: the folder keeps its own.
    auto info = platform::stat(folder);
    ASSERT_TRUE(info);
    folder_time = static_cast<std::uint64_t>(info->modified_unix);
#else
    fs::last_write_time(folder,
                        fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{30}}));
#endif
    save_at(dir, "q", "u/s/readme.txt");   // sub-folders but no save files: no source

    auto found = saves::find_saves(dir.at("configured"), dir.at("p"), std::nullopt);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].slots, 3u);
    EXPECT_EQ(found[0].newest, folder_time);
    EXPECT_TRUE(saves::find_saves(dir.at("configured"), dir.at("q"), std::nullopt).empty());
}

TEST(FindSaves, TimesBefore1970GiveZero) {
    TempDir dir;
    save_at(dir, "p", "u/s/SARC1", -5000);
    auto found = saves::find_saves(dir.at("configured"), dir.at("p"), std::nullopt);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].newest, 0u);
}

TEST(FindSaves, TheConfiguredFolderAndRepeatedFoldersAreLeftOut) {
    TempDir dir;
    const std::string local = dir.mkdir("local");
    save_at(dir, "local/keln/data", "u/s/SARC1");
    if (!testing_support::make_folder_link(dir.at("local/keln/data"), dir.at("alias")))
        GTEST_SKIP() << testing_support::kNoLinksHere;

    // The configured folder written another way (trailing separator, through a link) is still itself.
    for (std::string configured : {dir.at("local/keln/data"), dir.at("local/keln/data/"), dir.at("alias")}) {
        auto found = saves::find_saves(configured, dir.at("alias"), local);
        EXPECT_TRUE(found.empty()) << configured << ": " << rows(found, dir.path()).front();
    }
    // Two candidates that lead to one folder: the first in search order is reported.
    auto found = saves::find_saves(dir.at("configured"), dir.at("alias"), local);
    EXPECT_EQ(rows(found, dir.path()),
              (std::vector<std::string>{"local/keln/data | Ashmoor (AppData) | 1 | 1700000000"}));
}

#ifdef _WIN32
// Windows names a folder in any letter case: the configured folder written so is still itself, and so is a
// candidate that is another candidate in other letter case.
TEST(FindSaves, WindowsFolderInOtherLetterCaseIsItself) {
    TempDir dir;
    const std::string local = dir.mkdir("local");
    save_at(dir, "local/keln/data", "u/s/SARC1");
    for (std::string configured : {dir.at("LOCAL/KELN/DATA"), dir.at("Local/Keln/Data/")}) {
        auto found = saves::find_saves(configured, dir.at("local/keln/data"), local);
        EXPECT_TRUE(found.empty()) << configured << ": " << rows(found, dir.path()).front();
    }
    auto found = saves::find_saves(dir.at("configured"), dir.at("LOCAL/KELN/DATA"), local);
    EXPECT_EQ(rows(found, dir.path()),
              (std::vector<std::string>{"local/keln/data | Ashmoor (AppData) | 1 | 1700000000"}));
}
#endif

TEST(FindSaves, NothingSetFindsNothing) {
    TempDir dir;
    EXPECT_TRUE(saves::find_saves(dir.path(), std::nullopt, std::nullopt).empty());
    EXPECT_TRUE(saves::find_saves(dir.path(), std::nullopt, dir.at("missing")).empty());
}

TEST(FindSaves, ReplyIsAnArrayOfRecordsInKeyOrder) {
    std::vector<SaveSource> sources = {{"/d", "Chosen folder", 2, 7}};
    auto json = saves::save_sources_to_json(sources);
    ASSERT_TRUE(json);
    EXPECT_EQ(json->dump(), R"([{"dataDir":"/d","label":"Chosen folder","slots":2,"newest":7}])");
    sources[0].data_dir = "/d\xff";
    auto bad = saves::save_sources_to_json(sources);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().text(), "path contains invalid UTF-8 characters");
}

}  // namespace
