#include "saves/save_import.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/fs.hpp"
#include "testing/folder_tree.hpp"
#include "testing/links.hpp"
#include "testing/temp_dir.hpp"

namespace {

using testing_support::TempDir;
namespace fs = std::filesystem;
using testing_support::folder_tree;

constexpr std::int64_t kNow = 1'750'000'000;
// The lock file of imports into a data folder, beside the saves; it stays there.
constexpr const char* kImportLock = ".sorvane-saves-import.lock";

std::string error_text(const common::Result<std::string>& r) { return r ? "<ok: " + *r + ">" : r.error().text(); }

TEST(ImportSaves, IntoAFolderWithoutSavesCopiesEveryFileWithoutANote) {
    TempDir dir;
    dir.write("src/7952987A/saves/u/s/SARC0001", "one");
    dir.write("src/7952987A/saves/u/s/notes.txt", "every file counts");
    dir.write("src/7952987A/saves/top", "t");
    auto reply = saves::import_saves(dir.at("src"), dir.at("dst"), kNow);
    EXPECT_EQ(error_text(reply), "<ok: Imported 3 save files.>");
    EXPECT_EQ(folder_tree(dir.at("dst/7952987A/saves")), folder_tree(dir.at("src/7952987A/saves")));
    EXPECT_EQ(folder_tree(dir.at("dst/7952987A"), {kImportLock}).size(), folder_tree(dir.at("src/7952987A")).size())
        << "no backup and no temporary folder beside the saves";
}

TEST(ImportSaves, PreviousSavesGoToABackupAndTwoImportsInOneSecondGetACounter) {
    TempDir dir;
    dir.write("src/7952987A/saves/u/s/SARC0001", "imported");
    dir.write("dst/7952987A/saves/u/s/SARC0001", "mine");
    const auto before = folder_tree(dir.at("dst/7952987A/saves"));

    auto first = saves::import_saves(dir.at("src"), dir.at("dst"), kNow);
    const std::string backup = dir.at("dst/7952987A/saves-backup-1750000000");
    EXPECT_EQ(error_text(first),
              "<ok: Imported 1 save files. Your previous SORVANE saves were kept in " + backup + ".>");
    EXPECT_EQ(folder_tree(backup), before);
    EXPECT_EQ(dir.read("dst/7952987A/saves/u/s/SARC0001"), "imported");

    auto second = saves::import_saves(dir.at("src"), dir.at("dst"), kNow);
    EXPECT_EQ(error_text(second),
              "<ok: Imported 1 save files. Your previous SORVANE saves were kept in " + backup + "-1.>");
    EXPECT_EQ(folder_tree(backup), before) << "the first backup is never replaced";
    EXPECT_EQ(dir.read("dst/7952987A/saves-backup-1750000000-1/u/s/SARC0001"), "imported");

    EXPECT_EQ(saves::saves_backup_name(-3, 0), "saves-backup-0");
    EXPECT_EQ(saves::saves_backup_name(12, 2), "saves-backup-12-2");
}

// The copies that imports ended by a crash left beside the saves go at the next import; entries of other
// names, and other kinds of entries, stay.
TEST(ImportSaves, CopiesLeftByAnEndedImportAreRemovedAtTheNext) {
    TempDir dir;
    dir.write("src/7952987A/saves/u/s/SARC0001", "imported");
    dir.write("dst/7952987A/.sorvane-saves-import-AbC123/u/s/SARC0001", "a whole copy");
    dir.write("dst/7952987A/.sorvane-saves-import-Q1w2E3/u/s/SARC0001", "another");
    dir.mkdir("dst/7952987A/.sorvane-saves-import-z9Y8x7");
    const std::vector<std::string> kept = {".sorvane-saves-import-AbC12/a",  ".sorvane-saves-import-AbC1234/a",
                                           ".sorvane-saves-import-AbC-12/a", "x.sorvane-saves-import-AbC123/a",
                                           ".sorvane-saves-import-F1l2E3",   "saves-backup-12/u/s/SARC0001"};
    for (const auto& name : kept) dir.write("dst/7952987A/" + name, "kept");
    const bool linked =
        testing_support::make_folder_link(dir.mkdir("outside"), dir.at("dst/7952987A/.sorvane-saves-import-L1n2K3"));
    dir.write("outside/SARC0009", "not the launcher's");
    // The folder's entries, less those below the given names.
    auto listed_without = [&](std::vector<std::string> names) {
        auto lines = folder_tree(dir.at("dst/7952987A"), {kImportLock});
        std::erase_if(lines, [&](const std::string& line) {
            return std::any_of(names.begin(), names.end(), [&](const auto& n) { return line.starts_with(n + "/"); });
        });
        return lines;
    };
    const auto others = listed_without(
        {".sorvane-saves-import-AbC123", ".sorvane-saves-import-Q1w2E3", ".sorvane-saves-import-z9Y8x7"});

    auto reply = saves::import_saves(dir.at("src"), dir.at("dst"), kNow);
    EXPECT_EQ(error_text(reply), "<ok: Imported 1 save files.>");
    EXPECT_EQ(listed_without({"saves"}), others);
    EXPECT_EQ(dir.read("outside/SARC0009"), "not the launcher's");
    if (!linked) GTEST_SKIP() << "the case of a link: " << testing_support::kNoLinksHere;
}

// An import that another launcher process runs into the same data folder holds the lock file: its copy is
// in use, and a second import is refused until it has finished.
TEST(ImportSaves, AnImportInAnotherProcessIsNeverDisturbed) {
    TempDir dir;
    dir.write("src/7952987A/saves/u/s/SARC0001", "imported");
    dir.write("dst/7952987A/saves/u/s/SARC0001", "mine");
    dir.write("dst/7952987A/.sorvane-saves-import-AbC123/u/s/SARC0001", "being copied");
    bool elsewhere = false;
    auto other = platform::ExclusiveFileLock::try_acquire(dir.at("dst/7952987A/.sorvane-saves-import.lock"), elsewhere);
    ASSERT_TRUE(other.has_value());
    const auto before = folder_tree(dir.path());
    auto reply = saves::import_saves(dir.at("src"), dir.at("dst"), kNow);
    EXPECT_EQ(error_text(reply),
              "Another SORVANE is importing saves into " + dir.at("dst") + "; try again when it has finished");
    EXPECT_EQ(folder_tree(dir.path()), before);
    other->release();
    EXPECT_TRUE(saves::import_saves(dir.at("src"), dir.at("dst"), kNow).has_value());
    EXPECT_FALSE(platform::exists(dir.at("dst/7952987A/.sorvane-saves-import-AbC123")));
}

TEST(ImportSaves, RefusesFoldersThatAreOneAnother) {
    TempDir dir;
    dir.write("data/7952987A/saves/u/s/SARC0001", "mine");
    dir.write("data/7952987A/saves/old/7952987A/saves/u/s/SARC0002", "nested");
    const bool linked = testing_support::make_folder_link(dir.at("data"), dir.at("alias"));
    const auto before = folder_tree(dir.path());
    struct Case {
        std::string source, data_dir;
    };
    std::vector<Case> cases = {
        {dir.at("data"), dir.at("data")},               // the folder itself
        {dir.at("data/"), dir.at("data/.")},            // written another way
        {dir.at("data/7952987A/saves/old"), dir.at("data")},  // its saves lie inside the target
        {dir.at("data"), dir.at("data/7952987A/saves/new")},  // the target lies inside its saves
    };
    if (linked) cases.push_back({dir.at("alias"), dir.at("data")});  // the same folder through a link
    for (const auto& c : cases) {
        auto reply = saves::import_saves(c.source, c.data_dir, kNow);
        EXPECT_EQ(error_text(reply), "The saves of " + c.source + " cannot be imported into " + c.data_dir +
                                         ": the two saves folders are the same, or one lies inside the other");
    }
    EXPECT_EQ(folder_tree(dir.path()), before);
    if (!linked) GTEST_SKIP() << "the case through a link: " << testing_support::kNoLinksHere;
}

#ifdef _WIN32
// Windows names a folder in any letter case: the same saves written so are still the same saves.
TEST(ImportSaves, WindowsRefusesTheSameFolderInOtherLetterCase) {
    TempDir dir;
    dir.write("data/7952987A/saves/u/s/SARC0001", "mine");
    const auto before = folder_tree(dir.path());
    struct Case {
        std::string source, data_dir;
    } cases[] = {
        {dir.at("DATA"), dir.at("data")},
        {dir.at("data"), dir.at("Data/7952987A/SAVES/new")},
    };
    for (const auto& c : cases) {
        auto reply = saves::import_saves(c.source, c.data_dir, kNow);
        EXPECT_EQ(error_text(reply), "The saves of " + c.source + " cannot be imported into " + c.data_dir +
                                         ": the two saves folders are the same, or one lies inside the other");
    }
    EXPECT_EQ(folder_tree(dir.path()), before);
}
#endif

TEST(ImportSaves, NoSavesInTheSourceChangesNothing) {
    TempDir dir;
    dir.write("src/7952987A/saves", "a file, not a folder");
    dir.write("dst/7952987A/saves/u/s/SARC0001", "mine");
    const auto before = folder_tree(dir.path());
    for (std::string source : {dir.at("src"), dir.at("missing")})
        EXPECT_EQ(error_text(saves::import_saves(source, dir.at("dst"), kNow)), "No saves in " + source);
    EXPECT_EQ(folder_tree(dir.path()), before);
}

TEST(ImportSaves, AFailedCopyLeavesTheOldSavesInPlace) {
    TempDir dir;
    dir.write("src/7952987A/saves/u/s/SARC0001", "imported");
    if (!testing_support::make_folder_link(dir.mkdir("elsewhere"), dir.at("src/7952987A/saves/u/s/link")))
        GTEST_SKIP() << testing_support::kNoLinksHere;
    dir.write("dst/7952987A/saves/u/s/SARC0001", "mine");
    const auto before = folder_tree(dir.at("dst"));
    auto reply = saves::import_saves(dir.at("src"), dir.at("dst"), kNow);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().outermost(), "Copying the saves");
#ifdef _WIN32
    // A folder opened as a file: the system's own "access denied", in its own words.
    EXPECT_TRUE(reply.error().root().ends_with(" (os error 5)")) << reply.error().root();
#else
    EXPECT_EQ(reply.error().root(), "Is a directory (os error 21)");
#endif
    EXPECT_EQ(folder_tree(dir.at("dst"), {kImportLock}), before) << "no backup, no partial copy, no temporary folder";
}

TEST(ImportSaves, ATargetThatCannotBeExaminedIsAnError) {
    // A target whose path is too long to look at (its folder is not): taking it as absent would put the
    // copy in the place of saves that may be there.
#ifdef _WIN32
    GTEST_SKIP() << "a path of Linux's PATH_MAX (4096) is no limit for Windows (32767 characters in the long "
                    "form), and a tree that long cannot be made under Wine, on Linux's own limit";
#endif
    TempDir dir;
    dir.write("src/7952987A/saves/u/s/SARC0001", "imported");
    std::string data = dir.path();
    while (data.size() + std::string("/7952987A").size() < 4090) data += "/" + std::string(200, 'd');
    data.resize(4095 - std::string("/7952987A").size());
    ASSERT_TRUE(platform::create_folders(data + "/7952987A")) << "the game folder itself is reachable";
    auto reply = saves::import_saves(dir.at("src"), data, kNow);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().outermost(), "Examining " + data + "/7952987A/saves");
    EXPECT_EQ(reply.error().root(), "path is longer than the system allows (at most 4095 bytes)");
}

}  // namespace
