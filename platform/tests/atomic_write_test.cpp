/*
 * Checks on disk that an atomic write puts the new content in place or fails with the target
 * untouched, leaving no temporary file beside it. The tests that touch the disk use a fresh
 * TempDir, where counting the entries reveals leftovers. The front of the error chain tells which
 * step failed.
 */
#include "platform/atomic_write.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs.hpp"
#include "testing/temp_dir.hpp"

namespace {

using testing_support::TempDir;

// A folder that cannot be listed counts as 0, so the checks for exactly one entry fail then too.
size_t count_entries(const std::string& folder) {
    auto list = platform::list_folder(folder);
    return list ? list->size() : 0;
}

TEST(AtomicWrite, CreatesMissingFoldersAndWritesBytes) {
    TempDir dir;
    std::string target = dir.at("data/7952987A/settings.ini");
    ASSERT_TRUE(platform::write_atomic(target, "a=1\r\n"));
    EXPECT_EQ(dir.read("data/7952987A/settings.ini"), "a=1\r\n");
}

TEST(AtomicWrite, SecondWriteReplacesAndLeavesOnlyTheTarget) {
    TempDir dir;
    std::string target = dir.at("f.json");
    ASSERT_TRUE(platform::write_atomic(target, "first"));
    ASSERT_TRUE(platform::write_atomic(target, ""));
    EXPECT_EQ(dir.read("f.json"), "");
    EXPECT_EQ(count_entries(dir.path()), 1u);
}

TEST(AtomicWrite, TargetThatIsAFolderFailsWithReplacingAndLeavesNoTemp) {
    TempDir dir;
    std::string target = dir.mkdir("busy");
    // The file inside keeps the folder from being empty, so a rename cannot replace it.
    dir.write("busy/inside", "x");
    auto r = platform::write_atomic(target, "new");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().chain.front(), "Replacing " + target);
    // The system's own error must remain in the text behind the added step.
    EXPECT_NE(r.error().text().find("(os error "), std::string::npos);
    EXPECT_EQ(count_entries(dir.path()), 1u);  // only the folder, no .tmp file
}

// Run as root too (as CI does), where the permission bits alone would not stop a write.
TEST(AtomicWrite, ReadOnlyTargetFailsWithReplacingAndStaysAsItWas) {
    TempDir dir;
    std::string target = dir.write("settings.ini", "hdr = on\r\n");
    // Nobody may write the file now. A POSIX rename needs write access to the folder, not to the
    // file it replaces, so the refusal has to come from looking at the target itself.
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    auto r = platform::write_atomic(target, "hdr = off\r\n");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().chain.front(), "Replacing " + target);
    EXPECT_EQ(r.error().kind, common::ErrorKind::permission_denied) << r.error().text();
    EXPECT_EQ(dir.read("settings.ini"), "hdr = on\r\n");
    EXPECT_EQ(count_entries(dir.path()), 1u);  // no .tmp file left
}

TEST(AtomicWrite, ParentThroughAFileFailsWithCreating) {
    TempDir dir;
    dir.write("notes.txt", "x");
    auto r = platform::write_atomic(dir.at("notes.txt/sub/f.ini"), "y");
    ASSERT_FALSE(r);
    // The chain names the parent folder that could not be made, not the target.
    EXPECT_EQ(r.error().chain.front(), "Creating " + dir.at("notes.txt/sub"));
}

TEST(AtomicWrite, NoParentFolder) {
    auto r = platform::write_atomic("/", "x");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Destination has no parent directory");
    EXPECT_EQ(platform::write_atomic("", "x").error().text(), "Destination has no parent directory");
}

TEST(Rename, NoReplaceRefusesAnExistingTarget) {
    TempDir dir;
    std::string a = dir.write("a", "A"), b = dir.write("b", "B");
    auto r = platform::rename_noreplace(a, b);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, common::ErrorKind::already_exists);
    // Both files are read back, since a refused rename must leave the source in place as well.
    EXPECT_EQ(dir.read("b"), "B");
    EXPECT_EQ(dir.read("a"), "A");
}

}  // namespace
