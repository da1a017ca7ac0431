/*
 * Checks copying of single files and whole trees on a real file system, and the path comparison
 * and resolving of links that decide whether one path lies inside another. Each copying test
 * builds its source and target in a fresh temporary folder, runs the copy and then reads the
 * result back from disk. Failed copies are checked twice over: by the kind or text of the error,
 * and often by counting entries, which shows whether anything was changed or left behind.
 */
#include "platform/tree_copy.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/absolute_path.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "testing/temp_dir.hpp"

namespace {

using testing_support::TempDir;
namespace fs = std::filesystem;

// A folder that cannot be listed counts as 0, just like an empty one, so a count of 0 alone does
// not prove that the folder exists.
size_t count_entries(const std::string& folder) {
    auto list = platform::list_folder(folder);
    return list ? list->size() : 0;
}

TEST(CopyFileReplace, ReplacesTheTargetWholeAndKeepsTheLastWriteTime) {
    TempDir dir;
    std::string from = dir.write("a/save", "new bytes");
    std::string to = dir.write("b/save", "old");
    // Two days back, so a copy stamped with the time of copying could not pass the comparison
    // below.
    fs::last_write_time(from, fs::file_time_type::clock::now() - std::chrono::hours(48));
    fs::permissions(from, fs::perms::owner_read | fs::perms::group_read);
    ASSERT_TRUE(platform::copy_file_replace(from, to));
    EXPECT_EQ(dir.read("b/save"), "new bytes");
    EXPECT_EQ(platform::stat(to)->modified_unix, platform::stat(from)->modified_unix);
#ifdef _WIN32  // the rights of a file there: its read-only attribute
    EXPECT_TRUE(platform::stat(to)->read_only);
#else
    EXPECT_EQ(fs::status(to).permissions(), fs::perms::owner_read | fs::perms::group_read);
#endif
    // A working file left beside the target would make this 2.
    EXPECT_EQ(count_entries(dir.at("b")), 1u);
}

TEST(CopyFileReplace, AReadOnlyTargetStaysAsItWas) {
    TempDir dir;
    std::string from = dir.write("from", "new");
    std::string to = dir.write("to", "old");
    fs::permissions(to, fs::perms::owner_read);
    // On POSIX systems a rename needs write access to the folder, not to the file it replaces, so
    // the refusal has to come from the target's own rights.
    auto copied = platform::copy_file_replace(from, to);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().kind, common::ErrorKind::permission_denied);
    EXPECT_EQ(dir.read("to"), "old");
    EXPECT_EQ(count_entries(dir.path()), 2u);
}

// std::filesystem makes no links on Windows (MinGW), and FIFOs are this system's own; the Windows cases are
// in windows_fs_test.cpp.
#ifndef _WIN32
TEST(CopyFileReplace, ALinkAtTheTargetIsReplacedNotWrittenThrough) {
    TempDir dir;
    std::string from = dir.write("from", "new");
    std::string elsewhere = dir.write("elsewhere", "keep");
    fs::create_symlink(elsewhere, dir.at("to"));
    ASSERT_TRUE(platform::copy_file_replace(from, dir.at("to")));
    EXPECT_FALSE(platform::is_link(dir.at("to")));
    EXPECT_EQ(dir.read("to"), "new");
    // Writing through the link would have changed this file and left "to" a link.
    EXPECT_EQ(dir.read("elsewhere"), "keep");
}

TEST(CopyFileReplace, RefusesWhatIsNoFileAndLeavesNothingBehind) {
    TempDir dir;
    dir.mkdir("folder");
    dir.mkdir("out");
    // The single quotes keep a folder path with blanks together as one shell word.
    ASSERT_EQ(std::system(("mkfifo '" + dir.at("pipe") + "'").c_str()), 0);
    struct Case {
        std::string from;
        std::string error;
    } cases[] = {
        {dir.at("folder"), "Is a directory (os error 21)"},
        {dir.at("pipe"), "Not a regular file"},  // refused at once, never waiting for a writer
        {dir.at("missing"), "No such file or directory (os error 2)"},
    };
    for (const auto& c : cases) {
        auto copied = platform::copy_file_replace(c.from, dir.at("out/x"));
        ASSERT_FALSE(copied) << c.from;
        EXPECT_EQ(copied.error().text(), c.error);
    }
    EXPECT_EQ(count_entries(dir.at("out")), 0u);
}
#endif

TEST(CopyTree, CopiesEveryFileAndSkipsNamesAtEveryDepth) {
    TempDir dir;
    dir.write("s/a", "1");
    dir.write("s/sub/b", "2");
    dir.write("s/sub/deeper/c", "3");
    dir.write("s/sub/backup-1/x", "skipped");
    dir.write("s/backup-top", "skipped");
    dir.mkdir("s/empty");
    dir.write("t/a", "old");
    dir.write("t/extra", "stays");
    auto skip = [](std::string_view name) { return name.starts_with("backup-"); };
    auto copied = platform::copy_tree(dir.at("s"), dir.at("t"), skip);
    ASSERT_TRUE(copied) << copied.error().text();
    // The files a, sub/b and sub/deeper/c make 3: folders and skipped names do not count, while
    // the replaced t/a does.
    EXPECT_EQ(*copied, 3u);
    EXPECT_EQ(dir.read("t/a"), "1");
    EXPECT_EQ(dir.read("t/sub/deeper/c"), "3");
    EXPECT_EQ(dir.read("t/extra"), "stays");
    EXPECT_TRUE(platform::is_folder(dir.at("t/empty")));
    // A skipped folder is left out with all it holds; the name of x inside it does not match the
    // filter.
    EXPECT_FALSE(platform::exists(dir.at("t/sub/backup-1")));
    EXPECT_FALSE(platform::exists(dir.at("t/backup-top")));
}

#ifndef _WIN32  // links: see above
TEST(CopyTree, LinksAreCopiedAsFilesAndALinkToAFolderFailsNamingIt) {
    TempDir dir;
    std::string target = dir.write("target", "through the link");
    dir.mkdir("s");
    fs::create_symlink(target, dir.at("s/file-link"));
    auto copied = platform::copy_tree(dir.at("s"), dir.at("t"));
    ASSERT_TRUE(copied) << copied.error().text();
    EXPECT_EQ(*copied, 1u);
    EXPECT_FALSE(platform::is_link(dir.at("t/file-link")));
    EXPECT_EQ(dir.read("t/file-link"), "through the link");

    fs::create_directory_symlink(dir.mkdir("elsewhere"), dir.at("s/folder-link"));
    // A fresh target, so nothing from the first copy can affect this one.
    copied = platform::copy_tree(dir.at("s"), dir.at("t2"));
    ASSERT_FALSE(copied);
    // The listing order decides whether the file link was copied first; the failure names the folder link.
    EXPECT_EQ(copied.error().text(), "Copying " + dir.at("s/folder-link") + " to " + dir.at("t2/folder-link") +
                                         ": Is a directory (os error 21)");
}
#endif

TEST(CopyTree, FailuresNameTheirItem) {
    TempDir dir;
    dir.write("file", "x");
    dir.write("s/a", "1");
    auto missing = platform::copy_tree(dir.at("nope"), dir.at("t"));
    ASSERT_FALSE(missing);
    // The outermost text is the step that failed, while the kind still comes from the system error
    // beneath it.
    EXPECT_EQ(missing.error().outermost(), "Reading directory " + dir.at("nope"));
    EXPECT_EQ(missing.error().kind, common::ErrorKind::not_found);
#ifndef _WIN32  // the system's own text
    EXPECT_EQ(missing.error().text(),
              "Reading directory " + dir.at("nope") + ": No such file or directory (os error 2)");
#endif
    // "file" is a regular file, so no folder can be made below it.
    auto blocked = platform::copy_tree(dir.at("s"), dir.at("file/t"));
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().outermost(), "Creating directory " + dir.at("file/t"));
}

#ifndef _WIN32  // links: see above
TEST(CopyTree, RefusesATargetInsideTheSource) {
    TempDir dir;
    dir.write("s/a", "1");
    fs::create_directory_symlink(dir.at("s"), dir.at("alias"));
    // The source itself, a place below it that does not exist yet, one reached through a link
    // (alias/new is s/new), and a spelling that comes back to s once "." and "x/.." are taken
    // away.
    for (std::string to : {dir.at("s"), dir.at("s/inner/deeper"), dir.at("alias/new"), dir.at("s/./x/..")}) {
        auto copied = platform::copy_tree(dir.at("s"), to);
        ASSERT_FALSE(copied) << to;
        EXPECT_EQ(copied.error().text(), "Copying " + dir.at("s") + " into itself (" + to + ")");
    }
    // Still just "a": the refusal comes before any target folder is made inside the source.
    EXPECT_EQ(count_entries(dir.at("s")), 1u);
    // Beside or above the source is fine.
    EXPECT_TRUE(platform::copy_tree(dir.at("s"), dir.at("s2")));
    // Both target names begin with "s", so the check has to compare whole components, not text;
    // the slash after the source must not matter either.
    EXPECT_TRUE(platform::copy_tree(dir.at("s/"), dir.path() + "/s-copy"));
}
#endif

TEST(PathCompare, ComponentsCompareExactly) {
    struct Case {
        std::string a, b;
        // `below` tells whether b is a itself or lies under it, so it holds whenever `same` does.
        // The order counts: "/a" with "/a/b" gives true, the reverse false.
        bool same, below;
    // clang-format off
    } cases[] = {
        {"/a/b", "/a/b", true, true},
        {"/a/b/", "/a//b", true, true},
        {"/a/./b", "/a/b", true, true},
#ifdef _WIN32  // names compare there as its file systems compare them, without regard to case
        {"/a/b", "/a/B", true, true},
#else
        {"/a/b", "/a/B", false, false},
#endif
        {"/a", "/a/b", false, true},
        {"/a/b", "/a", false, false},
        {"/a/b", "/a/bc", false, false},
        {"a/b", "/a/b", false, false},
        {"/", "/a", false, true},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(platform::same_components(c.a, c.b), c.same) << c.a << " vs " << c.b;
        EXPECT_EQ(platform::is_same_or_below(c.a, c.b), c.below) << c.a << " above " << c.b;
    }
}

#ifndef _WIN32  // links: see above
TEST(ResolveExistingPart, MissingPartsAreJoinedOntoTheResolvedAncestor) {
    TempDir dir;
    std::string real = dir.mkdir("real");
    fs::create_directory_symlink(real, dir.at("link"));
    // The temporary folder may itself be reached through a link, so the expected paths start from
    // its canonical form.
    auto canonical_real = platform::canonical(real);
    ASSERT_TRUE(canonical_real);
    // "link" exists and resolves to "real"; "not/yet" does not exist and is appended as it stands.
    EXPECT_EQ(platform::resolve_existing_part(dir.at("link/not/yet")).value(), *canonical_real + "/not/yet");
    EXPECT_EQ(platform::resolve_existing_part(dir.at("link")).value(), *canonical_real);
}
#endif

}  // namespace
