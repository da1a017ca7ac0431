#include "settings/path_checks.hpp"

#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "testing/links.hpp"
#include "testing/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// A tree of real folders for the checks. In the case tables "@x" stands for <temp>/x and "{}/x" in an
// expected complaint for <temp>/x, each in the host's form. Where no links can be made, the cases that
// go through one (into-src, file-link, dangling, own-link.exe) are left out and the test says so.
class PathChecks : public ::testing::Test {
protected:
    void SetUp() override {
        using testing_support::make_file_link;
        dir.mkdir("Games");
        dir.write("data/notes.txt", "notes");
        dir.write("src/.keln-root", "");
        dir.mkdir("src/a/b");
        folder_links = testing_support::make_folder_link(dir.at("src/a"), dir.at("into-src"));
        file_links = make_file_link(dir.at("data/notes.txt"), dir.at("file-link")) &&
                     make_file_link(dir.at("nowhere"), dir.at("dangling"));
        dir.write("with-file/7952987A", "not a folder");
        dir.mkdir("with-folder/7952987A");
        dir.write("game/game_scarlett_master.exe", "");
        dir.mkdir("game-folder-only/game_scarlett_master.exe");
        dir.write("tools/sorvane.exe", "");
        dir.write("tools/sorvane.EXE2", "");
        dir.write("tools/Runtime.EXE", "");
        dir.write("tools/sorvane.exe.bak", "");
        dir.write("tools/.exe", "");
        dir.mkdir("tools/folder.exe");
        dir.write("tools/SORVANE-LAUNCHER.EXE", "");
        dir.write("tools/dravik-launcher.exe", "");
        dir.write("tools/Keln-Launcher.exe", "");
        dir.write("tools/b.ini", "");
        dir.write("tools/b.INI", "");
        dir.write("tools/b.ini2", "");
        dir.write("tools/unlock.dll", "");
        dir.mkdir("shaders");
        auto own = platform::current_exe();
        ASSERT_TRUE(own);
        if (file_links) make_file_link(*own, dir.at("tools/own-link.exe"));
        fs::copy_file(*own, dir.at("tools/copy.exe"));
    }

    std::string expand(std::string_view text) const {
        std::string out(text);
        if (out.starts_with('@')) out = dir.at(out.substr(1));
        if (auto at = out.find("{}/"); at != std::string::npos) {
            auto end = std::min(out.find(' ', at), out.size());
            out.replace(at, end - at, dir.at(out.substr(at + 3, end - at - 3)));
        }
        return out;
    }

    // A case that needs a link that could not be made.
    bool left_out(std::string_view path) const {
        if (!folder_links && path.starts_with("@into-src")) return true;
        if (file_links) return false;
        for (std::string_view linked : {"@file-link", "@dangling", "@tools/own-link.exe"})
            if (path.starts_with(linked)) return true;
        return false;
    }
    void skip_if_left_out() const {
        if (!folder_links || !file_links) GTEST_SKIP() << "the cases through links: " << testing_support::kNoLinksHere;
    }

    struct FolderCase {
        const char* path;
        const char* complaint;  // "" when accepted
    };

    // Accepted paths come back exactly as given; a complaint is one message without a context chain.
    template <class Check, size_t N>
    void expect_folder_checks(Check check, const FolderCase (&cases)[N]) const {
        for (const auto& c : cases) {
            if (left_out(c.path)) continue;
            const auto path = expand(c.path);
            auto result = check(path);
            if (*c.complaint == 0) {
                ASSERT_TRUE(result) << path << ": " << result.error().text();
                EXPECT_EQ(*result, path);
            } else {
                ASSERT_FALSE(result) << path;
                EXPECT_EQ(result.error().text(), expand(c.complaint)) << path;
                EXPECT_EQ(result.error().chain.size(), 1u);
            }
        }
    }

    testing_support::TempDir dir;
    bool folder_links = false;
    bool file_links = false;
};

TEST_F(PathChecks, Folders) {
    const FolderCase cases[] = {
        {"@Games/New", ""},
        {"@Games/New/Deeper", ""},
        {"@Games", ""},
        {"@dangling/sub", ""},
        {"Games", "Choose an absolute path"},
        {"", "Choose an absolute path"},
        {"@data/notes.txt/sub", "{}/data/notes.txt is a file"},
        {"@data/notes.txt", "{}/data/notes.txt is a file"},
        {"@file-link/sub/deeper", "{}/file-link is a file"},
#ifndef _WIN32
        {"/dev/null/cache", "/dev/null is a device"},
#endif
        {"@src", "Choose a folder outside the KELN source tree"},
        {"@src/a/b", "Choose a folder outside the KELN source tree"},
        {"@src/a/b/new", "Choose a folder outside the KELN source tree"},
        {"@into-src/b", "Choose a folder outside the KELN source tree"},
    };
    expect_folder_checks(settings::check_folder, cases);
    EXPECT_FALSE(fs::exists(dir.at("Games/New")));
    skip_if_left_out();
}

TEST_F(PathChecks, DataFolders) {
    const FolderCase cases[] = {
        {"@with-folder", ""},
        {"@Games", ""},
        {"@Games/not-yet", ""},
        {"@with-file", "{}/with-file/7952987A is a file"},
        {"@src/a", "Choose a folder outside the KELN source tree"},
        {"relative", "Choose an absolute path"},
    };
    expect_folder_checks(settings::check_data_dir, cases);
    EXPECT_FALSE(fs::exists(dir.at("Games/7952987A")));
}

using testing_support::deep_path;

// The walk up from a path two thousand levels below an existing folder finds that folder; a path longer
// than the system takes could only be walked to some shorter path, so it is refused first.
TEST_F(PathChecks, DeepAndOverlongPaths) {
    const std::string deep_new = deep_path(dir.at("Games"), 4095);
    EXPECT_TRUE(settings::check_folder(deep_new));
    EXPECT_FALSE(fs::exists(dir.at("Games/a")));
    EXPECT_EQ(settings::check_folder(deep_path(dir.at("src/a/b"), 4095)).error().text(),
              "Choose a folder outside the KELN source tree");

#ifdef _WIN32
    const std::string too_long = deep_path(dir.path(), 32767 - 4 + 1);
    const std::string complaint = "Choose a shorter path (the system takes at most 32767 characters)";
#else
    const std::string too_long = deep_path(dir.path(), 4096);
    const std::string complaint = "Choose a shorter path (the system takes at most 4095 bytes)";
#endif
    EXPECT_EQ(settings::check_folder(too_long).error().text(), complaint);
    EXPECT_EQ(settings::check_data_dir(too_long).error().text(), complaint);
    for (const char* key : {"gameDir", "kelnExe", "dataDir", "cacheDir", "bindings", "mfgUnlocker", "shaderReplace"})
        EXPECT_EQ(settings::check_path_field(key, too_long).error().text(), complaint) << key;
}

TEST_F(PathChecks, Fields) {
    const char* launcher = "That is the launcher itself (sorvane-launcher.exe). Select sorvane.exe instead.";
    const char* select_exe = "Select the SORVANE executable (sorvane.exe)";
    struct Case {
        const char* key;
        const char* path;
        const char* complaint;
    };
    const Case cases[] = {
        {"gameDir", "@game", ""},
        {"gameDir", "", "Choose an absolute path"},
        {"gameDir", "game", "Choose an absolute path"},
        {"gameDir", "@Games", "Select the folder containing game_scarlett_master.exe"},
        {"gameDir", "@game-folder-only", "Select the folder containing game_scarlett_master.exe"},
        {"gameDir", "@missing", "Select the folder containing game_scarlett_master.exe"},

        {"kelnExe", "@tools/sorvane.exe", ""},
        {"kelnExe", "@tools/Runtime.EXE", ""},
        {"kelnExe", "@tools/copy.exe", ""},
        {"kelnExe", "", "Choose an absolute path"},
        {"kelnExe", "tools/sorvane.exe", "Choose an absolute path"},
        {"kelnExe", "@tools/missing.exe", select_exe},
        {"kelnExe", "@tools/sorvane.EXE2", select_exe},
        {"kelnExe", "@tools/sorvane.exe.bak", select_exe},
        {"kelnExe", "@tools/.exe", select_exe},
        {"kelnExe", "@tools/folder.exe", select_exe},
        {"kelnExe", "@tools/SORVANE-LAUNCHER.EXE", launcher},
        {"kelnExe", "@tools/dravik-launcher.exe", launcher},
        {"kelnExe", "@tools/Keln-Launcher.exe", launcher},
        {"kelnExe", "@elsewhere/sorvane-launcher.exe", select_exe},
        {"kelnExe", "@tools/own-link.exe", launcher},

        {"dataDir", "@with-folder", ""},
        {"dataDir", "", "Choose an absolute path"},
        {"dataDir", "@with-file", "{}/with-file/7952987A is a file"},
        {"cacheDir", "@Games/cache", ""},
        {"cacheDir", "", "Choose an absolute path"},
        {"cacheDir", "@data/notes.txt/cache", "{}/data/notes.txt is a file"},

        {"bindings", "", ""},
        {"bindings", "@tools/b.ini", ""},
        {"bindings", "@tools/b.INI", ""},
        {"bindings", "b.ini", "Choose an absolute path"},
        {"bindings", "@tools/b.ini2", "Select an existing .ini file"},
        {"bindings", "@tools/missing.ini", "Select an existing .ini file"},
        {"bindings", "@tools", "Select an existing .ini file"},
        {"mfgUnlocker", "", ""},
        {"mfgUnlocker", "@tools/unlock.dll", ""},
        {"mfgUnlocker", "@tools/b.ini", "Select an existing .dll file"},
        {"shaderReplace", "", ""},
        {"shaderReplace", "@shaders", ""},
        {"shaderReplace", "shaders", "Choose an absolute path"},
        {"shaderReplace", "@tools/b.ini", "Select a shader replacement folder"},
        {"shaderReplace", "@missing", "Select a shader replacement folder"},

        {"GameDir", "@game", "Unknown path field"},
        {"paths.gameDir", "@game", "Unknown path field"},
        {"", "", "Unknown path field"},
    };
    for (const auto& c : cases) {
        if (left_out(c.path)) continue;
        const auto path = expand(c.path);
        auto result = settings::check_path_field(c.key, path);
        if (*c.complaint == 0) {
            EXPECT_TRUE(result) << c.key << " " << path << ": " << result.error().text();
        } else {
            ASSERT_FALSE(result) << c.key << " " << path;
            EXPECT_EQ(result.error().text(), expand(c.complaint)) << c.key << " " << path;
        }
    }
    skip_if_left_out();
}

TEST_F(PathChecks, LauncherExecutable) {
    auto own = platform::current_exe();
    ASSERT_TRUE(own);
    EXPECT_TRUE(settings::is_launcher_exe(*own));
    if (file_links) {
        EXPECT_TRUE(settings::is_launcher_exe(dir.at("tools/own-link.exe")));
    }
    EXPECT_TRUE(settings::is_launcher_exe("/nowhere/SORVANE-launcher.exe"));
    EXPECT_TRUE(settings::is_launcher_exe("keln-launcher.exe"));
    EXPECT_FALSE(settings::is_launcher_exe(dir.at("tools/copy.exe")));
    EXPECT_FALSE(settings::is_launcher_exe(dir.at("tools/sorvane.exe")));
    EXPECT_FALSE(settings::is_launcher_exe(dir.at("tools/sorvane-launcher.exe.old")));
    EXPECT_FALSE(settings::is_launcher_exe(""));
    skip_if_left_out();
}

TEST_F(PathChecks, RuntimeFolder) {
    struct Case {
        const char* keln_exe;
        const char* folder;
    };
    // clang-format off
    const Case cases[] = {
        {"@tools/sorvane.exe", "@tools"},
        {"", "/launcher/data"},
        {"@tools/missing.exe", "/launcher/data"},
        {"@tools/SORVANE-LAUNCHER.EXE", "/launcher/data"},
        {"tools/sorvane.exe", "/launcher/data"},
    };
    // clang-format on
    for (const auto& c : cases) {
        settings::Config config;
        config.paths.keln_exe = expand(c.keln_exe);
        EXPECT_EQ(settings::resolve_runtime_folder("/launcher/data", config), expand(c.folder)) << c.keln_exe;
    }
}

#ifdef _WIN32
// Windows spellings of a path: absolute is a drive letter with its root, a share, or the "\\?\" form (and
// '/' separates as '\' does); a drive-relative or root-relative path is not. Accepted paths come back as
// given, in whichever form they were given.
TEST_F(PathChecks, WindowsPathForms) {
    const std::string longform = "\\\\?\\" + dir.path();
    std::string missing_drive;
    for (char letter = 'Y'; letter > 'M' && missing_drive.empty(); --letter)
        if (!platform::exists(std::string(1, letter) + ":\\")) missing_drive = std::string(1, letter) + ":";
    struct Case {
        std::string path;
        std::string complaint;  // "" when accepted
    };
    std::vector<Case> cases = {
        {longform + "\\Games\\New", ""},
        {longform + "\\Games", ""},
        {longform + "\\data\\notes.txt\\sub", longform + "\\data\\notes.txt is a file"},
        {longform + "\\src\\a\\b", "Choose a folder outside the KELN source tree"},
        {dir.path() + "/Games/New", ""},
        {dir.path() + "/data/notes.txt/sub", dir.path() + "/data/notes.txt is a file"},
        {dir.path().substr(0, 2) + "Games", "Choose an absolute path"},  // "C:Games"
        {dir.path().substr(2), "Choose an absolute path"},               // "\\...": the current drive's root
    };
    if (!missing_drive.empty()) cases.push_back({missing_drive + "\\Games\\New", "This drive does not exist"});
    for (const auto& c : cases) {
        auto result = settings::check_folder(c.path);
        if (c.complaint.empty()) {
            ASSERT_TRUE(result) << c.path << ": " << result.error().text();
            EXPECT_EQ(*result, c.path);
        } else {
            ASSERT_FALSE(result) << c.path;
            EXPECT_EQ(result.error().text(), c.complaint) << c.path;
        }
    }
    EXPECT_FALSE(fs::exists(dir.at("Games/New")));
    EXPECT_TRUE(settings::check_path_field("gameDir", longform + "\\game"));
    EXPECT_TRUE(settings::check_path_field("kelnExe", longform + "\\tools\\sorvane.exe"));
    EXPECT_TRUE(settings::check_path_field("bindings", dir.path() + "/tools/b.ini"));
    EXPECT_TRUE(settings::check_data_dir(longform + "\\with-folder"));
    EXPECT_EQ(settings::check_path_field("kelnExe", dir.path().substr(2) + "\\tools\\sorvane.exe").error().text(),
              "Choose an absolute path");
}

// File names on Windows are one name whatever their letter case: the running launcher's own file written
// in other letter case, or in the "\\?\" form, is the launcher itself.
TEST_F(PathChecks, WindowsLauncherExecutableInOtherSpellings) {
    auto own = platform::current_exe();
    ASSERT_TRUE(own);
    std::string upper = *own;
    std::ranges::transform(upper, upper.begin(), [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; });
    ASSERT_NE(upper, *own);
    const std::string launcher = "That is the launcher itself (sorvane-launcher.exe). Select sorvane.exe instead.";
    EXPECT_TRUE(settings::is_launcher_exe(upper));
    auto field = settings::check_path_field("kelnExe", upper);
    ASSERT_FALSE(field);
    EXPECT_EQ(field.error().text(), launcher);
    if (!own->starts_with("\\\\")) EXPECT_TRUE(settings::is_launcher_exe("\\\\?\\" + *own));
    EXPECT_FALSE(settings::is_launcher_exe(dir.at("TOOLS/COPY.EXE")));
    EXPECT_TRUE(settings::check_path_field("kelnExe", dir.at("TOOLS/SORVANE.EXE")));
}

// Reserved device names are no files and no folders: a path that names one is not what a field asks for,
// and a folder to be made at or below one is refused naming the device that stands in the way.
TEST_F(PathChecks, WindowsDeviceNamesAreNoFiles) {
    struct Case {
        const char* key;
        std::string path;
        std::string complaint;
    };
    const Case cases[] = {
        {"bindings", dir.at("tools/NUL.ini"), "Select an existing .ini file"},
        {"bindings", dir.at("tools/con"), "Select an existing .ini file"},
        {"mfgUnlocker", dir.at("tools/nul.dll"), "Select an existing .dll file"},
        {"kelnExe", dir.at("tools/CON.exe"), "Select the SORVANE executable (sorvane.exe)"},
        {"kelnExe", dir.at("tools/AUX"), "Select the SORVANE executable (sorvane.exe)"},
        {"shaderReplace", dir.at("shaders/NUL"), "Select a shader replacement folder"},
        {"gameDir", dir.at("NUL"), "Select the folder containing game_scarlett_master.exe"},
        {"cacheDir", dir.at("NUL"), dir.at("NUL") + " is a device"},
        {"cacheDir", dir.at("shaders/nul/cache"), dir.at("shaders/nul") + " is a device"},
        {"dataDir", dir.at("Games/Nul"), dir.at("Games/Nul") + " is a device"},
    };
    for (const auto& c : cases) {
        auto result = settings::check_path_field(c.key, c.path);
        ASSERT_FALSE(result) << c.key << " " << c.path;
        EXPECT_EQ(result.error().text(), c.complaint) << c.key << " " << c.path;
    }
}

// The device namespace ("\\.\") names devices, not places in a file system: no path there is absolute.
TEST_F(PathChecks, WindowsDevicePathsAreNotAbsolute) {
    for (const std::string& path :
         {"\\\\.\\" + dir.path() + "\\Games", std::string("\\\\.\\C:\\Games"), std::string("\\\\.\\PhysicalDrive0")}) {
        auto result = settings::check_folder(path);
        ASSERT_FALSE(result) << path;
        EXPECT_EQ(result.error().text(), "Choose an absolute path") << path;
        EXPECT_EQ(settings::check_path_field("kelnExe", path + "\\sorvane.exe").error().text(),
                  "Choose an absolute path");
    }
}
#endif

}  // namespace
