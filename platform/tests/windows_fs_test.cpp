// What the file system does on Windows alone: drive letters and UNC names, names compared without regard
// to case, long paths, reserved device names, links and junctions, shared files and read-only files.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "platform/absolute_path.hpp"
#include "platform/atomic_write.hpp"
#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/tree_copy.hpp"
#include "testing/temp_dir.hpp"
#include "windows_links.hpp"

namespace {

using testing_support::TempDir;

// Sorted, so that tests can compare whole lists whatever order the system lists in. A folder that
// cannot be listed gives an empty list, the same as an empty folder.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> out;
    if (auto entries = platform::list_folder(folder))
        for (const auto& e : *entries) out.push_back(e.name);
    std::sort(out.begin(), out.end());
    return out;
}

// Reads from the file's current position, so a second call on the same file returns just what was
// added since the first. A read error ends the loop like the end of the file does and shows up as
// a text that is too short.
std::string read_all(platform::File& f) {
    std::string out;
    char buf[64];
    for (;;) {
        auto n = f.read(buf);
        if (!n || *n == 0) return out;
        out.append(buf, *n);
    }
}

TEST(WindowsPaths, DriveLettersSharesAndLongPathPrefixes) {
    struct Case {
        const char* path;
        bool absolute;
        std::optional<std::string> parent;
        const char* name;
    };
    // clang-format off
    const Case cases[] = {
        {"C:\\", true, std::nullopt, ""},
        {"C:", false, std::nullopt, ""},
        {"C:\\Games", true, "C:\\", "Games"},
        {"C:\\Games\\sorvane.exe", true, "C:\\Games", "sorvane.exe"},
        {"C:/Games/mods/", true, "C:/Games", "mods"},
        {"C:\\Games\\\\mods", true, "C:\\Games", "mods"},
        {"C:Games", false, "C:", "Games"},        // relative to the current folder of drive C
        {"\\Games", false, "\\", "Games"},        // on the current drive
        {"\\", false, std::nullopt, ""},
        {"Games\\x", false, "Games", "x"},
        {"Games", false, "", "Games"},
        {"\\\\server\\share", true, std::nullopt, ""},
        {"\\\\server\\share\\mods", true, "\\\\server\\share\\", "mods"},
        {"\\\\server", false, std::nullopt, ""},
        {"\\\\?\\C:\\", true, std::nullopt, ""},
        {"\\\\?\\C:\\Games\\x.dll", true, "\\\\?\\C:\\Games", "x.dll"},
        {"\\\\?\\UNC\\server\\share\\x", true, "\\\\?\\UNC\\server\\share\\", "x"},
        {"\\\\.\\C:\\Games", false, "\\\\.\\C:\\", "Games"},  // the device namespace: no file-system path
        {"\\\\.\\NUL", false, std::nullopt, ""},
        {"", false, std::nullopt, ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(platform::is_absolute(c.path), c.absolute) << c.path;
        EXPECT_EQ(platform::parent(c.path), c.parent) << c.path;
        EXPECT_EQ(platform::file_name(c.path), c.name) << c.path;
    }

    struct Join {
        const char* base;
        const char* child;
        const char* joined;
    };
    const Join joins[] = {
        {"C:\\Games", "mods", "C:\\Games\\mods"},
        {"C:\\Games\\", "mods", "C:\\Games\\mods"},
        {"C:\\Games", "D:\\x", "D:\\x"},
        {"C:\\Games", "\\x", "C:\\x"},
        {"C:", "x", "C:x"},
        {"C:\\Games", "D:x", "D:x"},
        {"\\\\server\\share", "x", "\\\\server\\share\\x"},
    };
    for (const auto& j : joins) EXPECT_EQ(platform::join(j.base, j.child), j.joined) << j.base << " + " << j.child;
    EXPECT_EQ(platform::separator(), '\\');
    EXPECT_EQ(platform::extension("C:\\x.y\\Mod.DLL"), "DLL");
    EXPECT_EQ(platform::file_stem("C:\\x.y\\archive"), "archive");
}

// The file functions take at most 32,767 UTF-16 characters, counted in the long form they are given.
TEST(WindowsPaths, TheLengthLimitCountsTheLongFormInUtf16) {
    auto filled = [](std::string start, std::string_view unit, std::size_t units, std::size_t each) {
        while (units >= each) {
            start += unit;
            units -= each;
        }
        return start;
    };
    struct Case {
        std::string path;
        bool fits;
    };
    const Case cases[] = {
        {filled("C:\\", "a", 32763 - 3, 1), true},  // "\\?\" makes it 32767
        {filled("C:\\", "a", 32764 - 3, 1), false},
        {filled("\\\\server\\share\\", "a", 32761 - 15, 1), true},  // "\\?\UNC\" in place of "\\"
        {filled("\\\\server\\share\\", "a", 32762 - 15, 1), false},
        {filled("\\\\?\\C:\\", "a", 32767 - 7, 1), true},  // already in the long form
        {filled("\\\\?\\C:\\", "a", 32768 - 7, 1), false},
        {filled("C:\\", "\u00e9", 32763 - 3, 1), true},                    // two bytes, one character
        {filled("C:\\", "\U0001F600", 32763 - 3, 2), true},                // four bytes, two characters
        {filled("C:\\", "\U0001F600", 32763 - 3, 2) + "a", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::path_length_fits(c.path), c.fits) << c.path.substr(0, 20);
    EXPECT_EQ(platform::path_length_limit(), "32767 characters");
}

TEST(WindowsPaths, ComponentsCompareWithoutRegardToCase) {
    struct Case {
        const char *a, *b;
        // `below` is true when b equals a or lies under it. "C:\GamesX" is not under "C:\Games",
        // because whole names are compared, and "C:\x" differs from "C:x" because one has a root
        // and the other does not.
        bool same, below;
    };
    // clang-format off
    const Case cases[] = {
        {"C:\\A\\b", "c:/a/B", true, true},
        {"C:\\Games\\\u00c4rger", "c:\\games\\\u00e4RGER", true, true},  // NTFS folds more than ASCII
        {"C:\\Games", "c:\\GAMES\\mods", false, true},
        {"C:\\Games", "C:\\GamesX", false, false},
        {"C:\\Games", "D:\\Games", false, false},
        {"C:\\x", "C:x", false, false},
        {"\\x", "x", false, false},
        {"\\\\server\\share\\x", "\\\\SERVER\\Share\\X", true, true},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(platform::same_components(c.a, c.b), c.same) << c.a << " vs " << c.b;
        EXPECT_EQ(platform::is_same_or_below(c.a, c.b), c.below) << c.a << " above " << c.b;
    }
}

TEST(WindowsPaths, AbsolutePathsAreCompletedAsTheSystemDoes) {
    struct Case {
        const char *path, *absolute;
    };
    // Forward slashes become backslashes, "." and ".." are worked out, and ".." at a root stays
    // there: "C:\.." gives "C:\". On a share the root is the share itself, so "x\.." does not
    // climb past it.
    const Case cases[] = {
        {"C:\\a\\.\\b\\..\\c", "C:\\a\\c"},
        {"C:/a/b", "C:\\a\\b"},
        {"C:\\..", "C:\\"},
        {"\\\\server\\share\\x\\..\\y", "\\\\server\\share\\y"},
        {"\\\\?\\C:\\a\\..\\b", "\\\\?\\C:\\a\\..\\b"},  // the long-path form is taken literally
    };
    // An error turns into "<error>", which matches no expected path, so a failure is reported
    // together with its path and the remaining cases still run.
    for (const auto& c : cases) EXPECT_EQ(platform::absolute_path(c.path).value_or("<error>"), c.absolute) << c.path;
}

TEST(WindowsFiles, NamesDifferingOnlyInCaseAreOneEntry) {
    TempDir dir;
    const std::string save = dir.write("Save.ini", "old");
    dir.write("incoming", "new");
    ASSERT_TRUE(platform::is_file(dir.at("SAVE.INI")));
    EXPECT_EQ(platform::read_file(dir.at("save.ini")).value_or("<failed>"), "old");
    // The canonical form spells the name as it is stored.
    EXPECT_EQ(platform::file_name(platform::canonical(dir.at("SAVE.INI")).value_or("")), "Save.ini");
    EXPECT_TRUE(platform::same_components(save, dir.at("sAVE.ini")));

    // A name that differs just in case counts as taken. The refused rename must also leave
    // "incoming" in place, as the next step moves it.
    auto taken = platform::rename_noreplace(dir.at("incoming"), dir.at("SAVE.INI"));
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().kind, common::ErrorKind::already_exists);
    EXPECT_EQ(dir.read("Save.ini"), "old");

    ASSERT_TRUE(platform::rename_replace(dir.at("incoming"), dir.at("save.INI")));
    // Two files went in and one is left: the old entry was replaced, not joined by a second
    // spelling.
    EXPECT_EQ(names_in(dir.path()).size(), 1u);
    EXPECT_EQ(dir.read("SAVE.ini"), "new");

    // A file's name blocks a folder of the same name too, in whatever case it is written.
    auto again = platform::create_folder(dir.at("SAVE.INI"));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind, common::ErrorKind::already_exists);
}

TEST(WindowsFiles, PathsLongerThanMaxPathWork) {
    TempDir dir;
    std::string folder = dir.path();
    // Five names of 60 letters with their separators add 305 characters to the temporary path,
    // well past the classic limit of 260, while each name stays below the 255 a single component
    // may have. Nothing creates these folders here, so the write below has to make them.
    for (char c : std::string("abcde")) folder = platform::join(folder, std::string(60, c));
    const std::string file = platform::join(folder, "settings.ini");
    ASSERT_GT(file.size(), 300u);
    ASSERT_TRUE(platform::write_atomic(file, "long = yes\r\n"));
    EXPECT_EQ(platform::read_file(file).value_or("<failed>"), "long = yes\r\n");
    // "long = yes" is 10 bytes and the line end 2 more, which must be stored unchanged.
    EXPECT_EQ(platform::stat(file).value_or(platform::FileInfo{}).size, 12u);
    // No working file of the atomic write may stay beside the result.
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"settings.ini"});
    ASSERT_TRUE(platform::rename_replace(file, platform::join(folder, "renamed.ini")));
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"renamed.ini"});
    // Removing the topmost of the five folders has to go down through paths that are too long as
    // well.
    ASSERT_TRUE(platform::remove_tree(platform::join(dir.path(), std::string(60, 'a'))));
    EXPECT_TRUE(names_in(dir.path()).empty());
}

// A tree copy that cannot tell where its folders really are does not copy: the target might lie inside
// the source. Wine cannot resolve a path this deep (Windows can, and refuses the copy into itself).
TEST(WindowsFiles, ATreeCopyIntoItselfIsRefusedAlsoWhereAPathDoesNotResolve) {
    TempDir dir;
    std::string source = dir.path();
    for (char c : std::string("abcde")) source = platform::join(source, std::string(60, c));
    ASSERT_TRUE(platform::write_atomic(platform::join(source, "save.dat"), "x"));
    const std::string inside = platform::join(source, "copy");
    auto copied = platform::copy_tree(source, inside);
    ASSERT_FALSE(copied);
    EXPECT_EQ(names_in(source), std::vector<std::string>{"save.dat"}) << copied.error().text();
    ASSERT_TRUE(platform::remove_tree(platform::join(dir.path(), std::string(60, 'a'))));
}

// "nul", "con.txt" and the like name a device in every folder; a file is never read from one, nor are
// bytes written into one as if stored. Names ending in dots or blanks lose them, as Windows stores them.
TEST(WindowsFiles, ReservedNamesAreDevicesAndNeverTakeBytes) {
    TempDir dir;
    struct Case {
        const char* name;
        bool always_there;  // the null device exists on every system; a console, port or printer may not
    };
    const Case cases[] = {{"nul", true},      {"NUL.txt", true}, {"con", false},
                          {"Aux.ini", false}, {"com1", false},   {"lpt1.log", false}};
    for (const auto& c : cases) {
        const std::string path = dir.at(c.name);
        const bool device = platform::absolute_path(path).value_or("").starts_with("\\\\.\\");
        if (!device) continue;  // a newer Windows keeps such names as ordinary ones
        auto read = platform::read_file(path);
        ASSERT_FALSE(read) << c.name;
        auto created = platform::File::create_new(path);
        ASSERT_FALSE(created) << c.name;
        auto appended = platform::File::open_append(path);
        ASSERT_FALSE(appended) << c.name;
        bool elsewhere = false;
        auto locked = platform::ExclusiveFileLock::try_acquire(path, elsewhere);
        ASSERT_FALSE(locked) << c.name;
        if (c.always_there) {
            EXPECT_EQ(read.error().text(), path + " is not a regular file");
            EXPECT_EQ(created.error().text(), path + " is not a regular file");
            EXPECT_EQ(appended.error().text(), path + " is not a regular file");
            EXPECT_EQ(locked.error().text(), path + " is not a regular file");
            EXPECT_EQ(platform::stat(path).value_or(platform::FileInfo{}).type, platform::FileType::other);
        }
        EXPECT_FALSE(platform::write_atomic(path, "lost")) << c.name;
        EXPECT_FALSE(platform::is_file(path)) << c.name;
    }
    EXPECT_TRUE(names_in(dir.path()).empty());

    ASSERT_TRUE(platform::write_atomic(dir.at("readme."), "text"));
    ASSERT_TRUE(platform::write_atomic(dir.at("notes "), "more"));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"notes", "readme"}));
}

TEST(WindowsFiles, CopyRefusesDevicesAndFolders) {
    TempDir dir;
    dir.mkdir("out");
    // A folder opened as a file is refused by the system: "access denied", code 5.
    auto folder = platform::copy_file_replace(dir.mkdir("folder"), dir.at("out\\x"));
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().kind, common::ErrorKind::permission_denied);
    EXPECT_TRUE(folder.error().text().ends_with("(os error 5)")) << folder.error().text();
    // The null device can be opened like a file, so it has to be refused by its type afterwards;
    // hence a message without a system error code.
    auto device = platform::copy_file_replace("\\\\.\\NUL", dir.at("out\\x"));
    ASSERT_FALSE(device);
    EXPECT_EQ(device.error().text(), "Not a regular file");
    auto read = platform::read_file(dir.at("folder"));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, common::ErrorKind::permission_denied);
    // No refused copy may leave its target or a part of it.
    EXPECT_TRUE(names_in(dir.at("out")).empty());
    EXPECT_EQ(platform::stat("\\\\.\\NUL").value_or(platform::FileInfo{}).type, platform::FileType::other);
}

// The launcher appends to its log while another program follows it, moves it aside or deletes it.
TEST(WindowsFiles, AnAppendedLogCanBeReadRenamedAndDeletedMeanwhile) {
    TempDir dir;
    dir.mkdir("logs");
    const std::string log = dir.at("logs\\launcher.log");
    auto writer = platform::File::open_append(log);
    ASSERT_TRUE(writer) << writer.error().text();
    ASSERT_TRUE(writer->write_all("[launcher] start\n"));
    // This open succeeds just because the first writer shares the file for writing, and the reader
    // below depends on the same sharing.
    auto second = platform::File::open_append(log);  // a second run's writer
    ASSERT_TRUE(second) << second.error().text();
    ASSERT_TRUE(second->write_all("[stdout] hello\n"));

    auto reader = platform::File::open_read(log);
    ASSERT_TRUE(reader) << reader.error().text();
    // Both writers add at the end of the file, so the lines stand in the order of the calls and
    // neither overwrites the other's.
    EXPECT_EQ(read_all(*reader), "[launcher] start\n[stdout] hello\n");
    ASSERT_TRUE(writer->write_all("[stderr] more\n"));
    EXPECT_EQ(read_all(*reader), "[stderr] more\n");  // follows the growing file
    // 17 + 15 + 14 bytes: the three lines with their newlines, from both writers.
    EXPECT_EQ(writer->size().value_or(0), 46u);
    ASSERT_TRUE(writer->flush_to_disk());

    // Three handles are open here. Windows allows the rename just because each of them shares
    // deletion, so an open mode without it would break this step.
    ASSERT_TRUE(platform::rename_replace(log, dir.at("logs\\launcher.old.log")));
    // An open handle belongs to the file, not to its name, so this line lands in the renamed log.
    ASSERT_TRUE(writer->write_all("[launcher] done\n"));
    EXPECT_EQ(dir.read("logs\\launcher.old.log"), "[launcher] start\n[stdout] hello\n[stderr] more\n[launcher] done\n");
    // Deleted while still open. Windows may keep the name until the last handle closes, so the
    // folder is checked after the three closes.
    EXPECT_TRUE(platform::remove_file(dir.at("logs\\launcher.old.log")));
    ASSERT_TRUE(writer->close());
    ASSERT_TRUE(second->close());
    ASSERT_TRUE(reader->close());
    EXPECT_TRUE(names_in(dir.at("logs")).empty());

    // Appending never overwrites what is there.
    dir.write("logs\\launcher.log", "[launcher] earlier run\n");
    // The name is free again after the deletion, and this file already has content when it is
    // opened.
    auto again = platform::File::open_append(log);
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->write_all("[launcher] next run\n"));
    ASSERT_TRUE(again->close());
    EXPECT_EQ(dir.read("logs\\launcher.log"), "[launcher] earlier run\n[launcher] next run\n");
}

TEST(WindowsFiles, ReadOnlyFilesAreNeverReplacedButCanBeDeleted) {
    TempDir dir;
    const std::string ro = dir.write("ro.ini", "old");
    dir.write("new.ini", "new");
    std::filesystem::permissions(ro, std::filesystem::perms::owner_read);  // the read-only attribute
    ASSERT_TRUE(platform::stat(ro).value_or(platform::FileInfo{}).read_only);

    // The refusal must leave both files as they were; "new.ini" is used again by the next rename
    // and by the hard link.
    auto replaced = platform::rename_replace(dir.at("new.ini"), ro);
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error().kind, common::ErrorKind::permission_denied);
    // Here the taken name is the reason reported, not the read-only attribute.
    auto taken = platform::rename_noreplace(dir.at("new.ini"), ro);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().kind, common::ErrorKind::already_exists);
    EXPECT_EQ(dir.read("ro.ini"), "old");
    EXPECT_EQ(dir.read("new.ini"), "new");

    // Deleting takes the name away whatever the file's own attribute says; a read-only folder likewise.
    ASSERT_TRUE(platform::remove_file(ro));
    EXPECT_FALSE(platform::exists(ro));
    const std::string folder = dir.mkdir("ro-folder");
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read);
    ASSERT_TRUE(platform::remove_empty_folder(folder));
    EXPECT_FALSE(platform::exists(folder));

    // A hard link is a second name for the same file. Like the rename without replacing, it must
    // not take over a name that exists, even one that already leads to that file.
    ASSERT_TRUE(platform::hard_link(dir.at("new.ini"), dir.at("second-name.ini")));
    EXPECT_EQ(dir.read("second-name.ini"), "new");
    auto existing = platform::hard_link(dir.at("new.ini"), dir.at("second-name.ini"));
    ASSERT_FALSE(existing);
    EXPECT_EQ(existing.error().kind, common::ErrorKind::already_exists);
}

// An antivirus scanner or the search indexer opens a new file for a moment without letting others delete
// or rename it. A rename meanwhile fails (access denied for the file it replaces, a sharing violation for
// the file it moves) for no lasting reason: the renames wait such a hold out, and report one that lasts.
// The C++ library's streams open files so, sharing reading and writing but not deletion.
TEST(WindowsFiles, RenamesWaitOutAMomentaryHoldAndReportALastingOne) {
    TempDir dir;
    using namespace std::chrono_literals;
    const std::string target = dir.write("settings.ini", "old");
    const std::string staged = dir.write("staged.ini", "staged");
    struct Case {
        std::string held;
        std::function<common::Result<>()> rename;
    };
    const Case cases[] = {
        {target, [&] { return platform::write_atomic(target, "new"); }},
        {staged, [&] { return platform::rename_noreplace(staged, dir.at("placed.ini")); }},
    };
    for (const auto& c : cases) {
        std::ifstream held(std::filesystem::u8path(c.held));
        ASSERT_TRUE(held.is_open()) << c.held;
        // Let go after a moment, well within the time the rename waits.
        std::thread release([&] {
            std::this_thread::sleep_for(50ms);
            held.close();
        });
        auto renamed = c.rename();
        release.join();
        EXPECT_TRUE(renamed) << c.held << ": " << renamed.error().text();
    }
    EXPECT_EQ(dir.read("settings.ini"), "new");
    EXPECT_EQ(dir.read("placed.ini"), "staged");

    std::ifstream held(std::filesystem::u8path(target));
    auto lasting = platform::write_atomic(target, "lost");
    ASSERT_FALSE(lasting);
    EXPECT_EQ(lasting.error().kind, common::ErrorKind::permission_denied) << lasting.error().text();
    held.close();
    EXPECT_EQ(dir.read("settings.ini"), "new");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"placed.ini", "settings.ini"}));
}

// Links and junctions are seen as links by lstat and by the listing, followed by stat and canonical, and
// removed themselves, never what they lead to.
TEST(WindowsLinks, SeenAsLinksAndNeverFollowedWhenRemoving) {
    TempDir dir;
    const std::string outside = dir.mkdir("outside");
    const std::string kept = dir.write("outside\\kept.txt", "kept");
    dir.mkdir("tree\\sub");
    // `followed` is the type that must be seen through the link: that of the target, not of the
    // link.
    struct Made {
        std::string path;
        platform::FileType followed;
    };
    // Holds just the links this system could make, so the test runs with any one of them and is
    // skipped when there is none. They sit at two depths, so that removing the tree meets links in
    // its root as well as further down.
    std::vector<Made> links;
    if (platform_test::make_junction(outside, dir.at("tree\\junction")))
        links.push_back({dir.at("tree\\junction"), platform::FileType::folder});
    if (platform_test::make_symbolic_link(outside, dir.at("tree\\sub\\folder-link"), true))
        links.push_back({dir.at("tree\\sub\\folder-link"), platform::FileType::folder});
    if (platform_test::make_symbolic_link(kept, dir.at("tree\\file-link"), false))
        links.push_back({dir.at("tree\\file-link"), platform::FileType::file});
    if (links.empty()) GTEST_SKIP() << "this system makes neither symbolic links nor junctions here";

    auto real = platform::canonical(outside);
    ASSERT_TRUE(real);
    for (const auto& l : links) {
        EXPECT_EQ(platform::lstat(l.path).value_or(platform::FileInfo{}).type, platform::FileType::link) << l.path;
        EXPECT_EQ(platform::stat(l.path).value_or(platform::FileInfo{}).type, l.followed) << l.path;
        auto entries = platform::list_folder(platform::parent(l.path).value());
        ASSERT_TRUE(entries);
        auto listed = std::find_if(entries->begin(), entries->end(),
                                   [&](const auto& e) { return e.name == platform::file_name(l.path); });
        ASSERT_NE(listed, entries->end());
        EXPECT_EQ(listed->type, platform::FileType::link) << l.path;
        // Just the folder links lead to `outside`; the file link leads to the file in it, so its
        // canonical path is a different one.
        if (l.followed == platform::FileType::folder) {
            EXPECT_EQ(platform::canonical(l.path).value_or(""), *real) << l.path;
        }
    }
    // A copy of the tree does not go through a link to a folder into what it leads to: the link is copied as
    // one file, which a folder cannot be.
    const bool folder_link =
        std::any_of(links.begin(), links.end(), [](const Made& l) { return l.followed == platform::FileType::folder; });
    // With nothing but a file link the copy would have no folder link to fail on, so this part
    // needs one.
    if (folder_link) {
        auto copied = platform::copy_tree(dir.at("tree"), dir.at("copy"));
        ASSERT_FALSE(copied);
        EXPECT_EQ(copied.error().kind, common::ErrorKind::permission_denied) << copied.error().text();
        // Files copied before the failure may still be there.
        ASSERT_TRUE(platform::remove_tree(dir.at("copy")));
    }

    // A link given as the root is removed itself.
    ASSERT_TRUE(platform::remove_tree(links.front().path));
    EXPECT_FALSE(platform::exists(links.front().path));
    // The first link is already gone; any others are met while going down the tree and must be
    // removed as entries.
    ASSERT_TRUE(platform::remove_tree(dir.at("tree")));
    EXPECT_FALSE(platform::exists(dir.at("tree")));
    // Had any removal gone through a link, this file would be gone with it.
    EXPECT_EQ(dir.read("outside\\kept.txt"), "kept");
    EXPECT_EQ(names_in(outside), std::vector<std::string>{"kept.txt"});
}

}  // namespace

#endif  // _WIN32
