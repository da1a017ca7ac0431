#include "platform/fs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "platform/atomic_write.hpp"
#include "platform/file.hpp"
#include "platform/path.hpp"
#include "platform/process.hpp"
#include "platform/temp_file.hpp"
#include "testing/links.hpp"
#include "testing/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// Drops the value and keeps the error, so that calls with different result types fit into one
// table.
template <class T>
common::Result<> outcome(const common::Result<T>& r) {
    if (r) return {};
    return std::unexpected(r.error());
}

using testing_support::deep_path;
using testing_support::TempDir;

// The longest path the system takes, as it counts: bytes here; on Windows UTF-16 characters of the long
// form, which puts "\\?\" before a drive path.
#ifdef _WIN32
constexpr std::size_t kLongestPath = 32767 - 4;
constexpr std::string_view kLimitText = "32767 characters";
#else
constexpr std::size_t kLongestPath = 4095;
constexpr std::string_view kLimitText = "4095 bytes";
#endif

TEST(CreateFolders, MakesEveryMissingLevelAndAcceptsExistingOnes) {
    TempDir dir;
    ASSERT_TRUE(platform::create_folders(dir.at("a/b/c")));
    EXPECT_TRUE(platform::is_folder(dir.at("a/b/c")));
    EXPECT_TRUE(platform::create_folders(dir.at("a/b/c")));
    EXPECT_TRUE(platform::create_folders(dir.at("a/b")));

    dir.write("notes.txt", "keep");
    auto through_file = platform::create_folders(dir.at("notes.txt/sub"));
    ASSERT_FALSE(through_file);
    EXPECT_TRUE(through_file.error().from_os());
    EXPECT_EQ(dir.read("notes.txt"), "keep");
}

// Two thousand levels, each made once; the deepest path Linux takes is made whole. Not on Windows here:
// Wine keeps the files on Linux, whose limit then counts Wine's own folder in front of the path too.
#ifndef _WIN32
TEST(CreateFolders, ADeepPathIsMadeLevelByLevel) {
    TempDir dir;
    const std::string deep = deep_path(dir.path(), 4095);
    ASSERT_TRUE(platform::create_folders(deep));
    EXPECT_TRUE(platform::is_folder(deep));
    EXPECT_TRUE(platform::create_folders(deep));
    const std::string half = deep.substr(0, deep.rfind(platform::separator(), 2049));
    EXPECT_TRUE(platform::is_folder(half)) << half.size();
    EXPECT_EQ(platform::list_folder(half).value_or(std::vector<platform::DirEntry>{}).size(), 1u);
}
#endif

// std::filesystem makes no links on Windows (MinGW); the Windows cases are in windows_fs_test.cpp.
#ifndef _WIN32
TEST(RemoveTree, RemovesEverythingBelowButNeverFollowsALink) {
    TempDir dir;
    dir.write("outside/kept.txt", "kept");
    dir.write("tree/a/b/file.txt", "x");
    dir.mkdir("tree/empty");
    fs::create_directory_symlink(dir.at("outside"), dir.at("tree/a/into-outside"));
    fs::create_symlink(dir.at("outside/kept.txt"), dir.at("tree/file-link"));

    ASSERT_TRUE(platform::remove_tree(dir.at("tree")));
    EXPECT_FALSE(platform::exists(dir.at("tree")));
    EXPECT_EQ(dir.read("outside/kept.txt"), "kept");

    // A link given as the root is removed itself, not what it points to.
    fs::create_directory_symlink(dir.at("outside"), dir.at("root-link"));
    ASSERT_TRUE(platform::remove_tree(dir.at("root-link")));
    EXPECT_FALSE(platform::is_link(dir.at("root-link")));
    EXPECT_EQ(dir.read("outside/kept.txt"), "kept");

    auto missing = platform::remove_tree(dir.at("nothing-here"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, common::ErrorKind::not_found);
}
#endif

TEST(CopyFileNew, CopiesBytesAndNeverReplaces) {
    TempDir dir;
    // The length is given because the literal holds a NUL, at which the string would otherwise end
    // after one byte. The last byte, 0xff, is not valid UTF-8, so the copy has to treat the
    // content as plain bytes.
    std::string from = dir.write("from.bin", std::string("a\0b\xff", 4));
    ASSERT_TRUE(platform::copy_file_new(from, dir.at("to.bin")));
    EXPECT_EQ(dir.read("to.bin"), std::string("a\0b\xff", 4));

    dir.write("taken.bin", "old");
    auto taken = platform::copy_file_new(from, dir.at("taken.bin"));
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().kind, common::ErrorKind::already_exists);
    EXPECT_EQ(dir.read("taken.bin"), "old");

    // A missing source must be noticed without leaving an empty target behind.
    auto no_source = platform::copy_file_new(dir.at("absent.bin"), dir.at("never.bin"));
    ASSERT_FALSE(no_source);
    EXPECT_EQ(no_source.error().kind, common::ErrorKind::not_found);
    EXPECT_FALSE(platform::exists(dir.at("never.bin")));
}

TEST(TempNames, PrefixPlusSixLettersOrDigitsInTheFolder) {
    TempDir dir;
    auto is_temp_name = [](const std::string& name, const std::string& prefix) {
        // Checking the length first fixes the number of random characters: a name with .tmp has 4
        // + 6 = 10 characters, one with sorvane- has 8 + 6 = 14.
        if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
        // isalnum is undefined for negative values other than EOF, and a char above 127 can be
        // negative, hence the cast.
        for (char c : name.substr(prefix.size()))
            if (!std::isalnum(static_cast<unsigned char>(c))) return false;
        return true;
    };
    auto file = platform::ScratchFile::create_bare(dir.path(), ".tmp");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->file().is_open());
    EXPECT_EQ(platform::parent(file->path()), dir.path());
    EXPECT_TRUE(is_temp_name(platform::file_name(file->path()), ".tmp")) << file->path();
    ASSERT_TRUE(file->file().write_all("bytes"));
    ASSERT_TRUE(file->file().close());
    EXPECT_FALSE(file->file().is_open());
    EXPECT_TRUE(file->file().close());  // closing twice is harmless

    auto folder = platform::create_temp_folder(dir.path(), "sorvane-");
    ASSERT_TRUE(folder);
    EXPECT_TRUE(platform::is_folder(*folder));
    EXPECT_TRUE(is_temp_name(platform::file_name(*folder), "sorvane-")) << *folder;

    auto in_missing = platform::ScratchFile::create_bare(dir.at("missing"), ".tmp");
    ASSERT_FALSE(in_missing);
    EXPECT_EQ(in_missing.error().kind, common::ErrorKind::not_found);
#ifndef _WIN32  // the system's own text
    EXPECT_EQ(in_missing.error().text(), "No such file or directory (os error 2)");
#endif
}

TEST(File, AMovedFileIsClosedOnceByItsNewOwner) {
    TempDir dir;
    auto created = platform::File::create_new(dir.at("f.txt"));
    ASSERT_TRUE(created);
    platform::File owner = std::move(*created);
    // The Result still holds a File after the move, so it may be asked, but that File no longer
    // owns the open handle.
    EXPECT_FALSE(created->is_open());
    EXPECT_TRUE(owner.is_open());
    ASSERT_TRUE(owner.write_all("hello"));
    ASSERT_TRUE(owner.close());
    EXPECT_EQ(dir.read("f.txt"), "hello");
    // A write through the old object must fail and not reach the file its new owner has closed.
    EXPECT_FALSE(created->write_all("late"));

    // create_new refuses a name already in use, so it cannot empty the file just written.
    auto again = platform::File::create_new(dir.at("f.txt"));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind, common::ErrorKind::already_exists);
}

TEST(ExclusiveFileLock, HeldUntilReleasedOrDestroyed) {
    TempDir dir;
    const std::string path = dir.at("lock");
    // Starts as true so that the check after the first call proves the call itself set it to
    // false.
    bool elsewhere = true;
    auto first = platform::ExclusiveFileLock::try_acquire(path, elsewhere);
    ASSERT_TRUE(first);
    EXPECT_FALSE(elsewhere);

    // The second attempt comes from the same process, so the lock must belong to the object that
    // holds it and not to the process as a whole. It is refused at once instead of waiting.
    auto second = platform::ExclusiveFileLock::try_acquire(path, elsewhere);
    ASSERT_FALSE(second);
    EXPECT_TRUE(elsewhere);
    EXPECT_EQ(second.error().kind, common::ErrorKind::would_block);

    // first stays alive after this, so third can succeed only if release itself gives up the lock.
    first->release();
    {
        auto third = platform::ExclusiveFileLock::try_acquire(path, elsewhere);
        ASSERT_TRUE(third);
        // Both moved and the emptied third end with this scope, and together they must leave the
        // lock free for the next attempt.
        platform::ExclusiveFileLock moved = std::move(*third);
    }
    EXPECT_TRUE(platform::ExclusiveFileLock::try_acquire(path, elsewhere));
}

// A lock file is opened as a file of its own: a link there is refused, never followed (nothing is created
// where it points), and a file that cannot be written here is locked all the same.
TEST(ExclusiveFileLock, NeverThroughALinkAndAReadOnlyFileLocksToo) {
    TempDir dir;
    bool elsewhere = true;
    const std::string read_only = dir.write("read-only.lock", "");
    fs::permissions(read_only, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto first = platform::ExclusiveFileLock::try_acquire(read_only, elsewhere);
    ASSERT_TRUE(first) << first.error().text();
    EXPECT_FALSE(platform::ExclusiveFileLock::try_acquire(read_only, elsewhere));
    EXPECT_TRUE(elsewhere);
    first->release();
    fs::permissions(read_only, fs::perms::owner_write, fs::perm_options::add);

    dir.write("target", "keep");
    for (const std::string target : {dir.at("missing"), dir.at("target")}) {
        const std::string link = dir.at("lock-link");
        if (!testing_support::make_file_link(target, link)) GTEST_SKIP() << testing_support::kNoLinksHere;
        auto through = platform::ExclusiveFileLock::try_acquire(link, elsewhere);
        EXPECT_FALSE(through) << target;
        EXPECT_FALSE(elsewhere);
        ASSERT_TRUE(platform::remove_file(link));
    }
    EXPECT_FALSE(platform::exists(dir.at("missing")));
    EXPECT_EQ(dir.read("target"), "keep");
}

}  // namespace

// FIFOs and /dev exist only here; the Windows devices are in windows_fs_test.cpp.
#ifndef _WIN32
namespace {

// A FIFO made by the system's own tool (tests include no system header).
std::string make_fifo(const TempDir& dir, const std::string& name) {
    platform::RunRequest request;
    request.argv = {"mkfifo", dir.at(name)};
    auto run = platform::run_captured(request);
    // EXPECT is used because ASSERT works only in functions that return void. The path is returned
    // even after a failure.
    EXPECT_TRUE(run && run->exit_code == 0) << "mkfifo";
    return dir.at(name);
}

TEST(ReadFile, OnlyRegularFilesAreReadAndAPipeNeverBlocks) {
    TempDir dir;
    const std::string fifo = make_fifo(dir, "settings.ini");  // no writer: an ordinary open would wait forever
    // Reading /dev/zero would never end, and /dev/null would pass for an empty file, so the
    // refusal has to rest on the file type and not on the content.
    for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/null")}) {
        auto r = platform::read_file(path);
        ASSERT_FALSE(r) << path;
        EXPECT_EQ(r.error().text(), path + " is not a regular file");
        EXPECT_EQ(r.error().kind, common::ErrorKind::invalid_input);
    }
    // A folder is not a regular file either, but it is reported with a kind of its own.
    auto folder = platform::read_file(dir.mkdir("folder"));
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().kind, common::ErrorKind::is_a_directory);
}

// The log is appended to and the lock file opened by name: a FIFO there (no reader: opening it for writing
// would wait for one forever) or a device is refused at once, and stays as it was.
TEST(OpenForWriting, OnlyRegularFilesAreOpenedAndAPipeNeverBlocks) {
    TempDir dir;
    const std::string fifo = make_fifo(dir, "launcher.log");
    for (const std::string& path : {fifo, std::string("/dev/null"), std::string("/dev/zero")}) {
        bool elsewhere = true;
        const std::pair<const char*, common::Result<>> calls[] = {
            {"open_append", outcome(platform::File::open_append(path))},
            {"lock", outcome(platform::ExclusiveFileLock::try_acquire(path, elsewhere))},
        };
        for (const auto& [what, r] : calls) {
            ASSERT_FALSE(r) << what << " " << path;
            EXPECT_EQ(r.error().text(), path + " is not a regular file") << what;
            EXPECT_EQ(r.error().kind, common::ErrorKind::invalid_input) << what;
        }
        EXPECT_FALSE(elsewhere);
    }
    EXPECT_EQ(platform::lstat(fifo).value_or(platform::FileInfo{}).type, platform::FileType::other);

    const std::string folder = dir.mkdir("logs");
    bool elsewhere = true;
    EXPECT_EQ(platform::File::open_append(folder).error().kind, common::ErrorKind::is_a_directory);
    EXPECT_EQ(platform::ExclusiveFileLock::try_acquire(folder, elsewhere).error().kind,
              common::ErrorKind::is_a_directory);

    // A regular file still opens, links followed as before, and appends.
    const std::string log = dir.write("real.log", "one\n");
    const std::string link = dir.at("link.log");
    fs::create_symlink(log, link);
    auto appended = platform::File::open_append(link);
    ASSERT_TRUE(appended);
    ASSERT_TRUE(appended->write_all("two\n"));
    ASSERT_TRUE(appended->close());
    EXPECT_EQ(dir.read("real.log"), "one\ntwo\n");
}

}  // namespace
#endif

namespace {

TEST(ReadFile, AFileOverTheLimitIsRefused) {
    TempDir dir;
    const std::string big = dir.write("big.ini", "");
    // One byte over the limit is the smallest size that must be refused.
    fs::resize_file(big, platform::kReadFileLimit + 1);  // sparse: takes no room
    auto r = platform::read_file(big);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), big + " is larger than 64 MiB");

    const std::string small = dir.write("small.txt", "0123456789");
    // The limit is inclusive: 10 bytes pass with a limit of 10 and are refused with 9. The message
    // gives the large limit in MiB and the small one in bytes.
    EXPECT_EQ(platform::read_file(small, 10).value_or("<failed>"), "0123456789");
    EXPECT_EQ(platform::read_file(small, 9).error().text(), small + " is larger than 9 bytes");
}

// The system would stop at the NUL and take victim.txt; nothing may be touched.
TEST(OsPaths, APathHoldingANulIsRefusedBeforeTheSystemSeesIt) {
    TempDir dir;
    const std::string victim = dir.write("victim.txt", "keep");
    // The NUL is added as a string of length 1, because appending it as a literal would add
    // nothing.
    const std::string path = victim + std::string(1, '\0') + ".ini";
    // The calls run while this table is built, and a braced list is evaluated from left to right.
    // The file named other is therefore written for rename_replace and, as that call is refused,
    // is still there as the source for rename_noreplace.
    const std::pair<const char*, common::Result<>> calls[] = {
        {"write_atomic", platform::write_atomic(path, "new")},
        {"rename_replace", platform::rename_replace(dir.write("other", "o"), path)},
        {"rename_noreplace", platform::rename_noreplace(dir.at("other"), path)},
        {"remove_file", platform::remove_file(path)},
        {"create_folder", platform::create_folder(path)},
        {"read_file", outcome(platform::read_file(path))},
        {"stat", outcome(platform::stat(path))},
        {"list_folder", outcome(platform::list_folder(path))},
        {"create_new", outcome(platform::File::create_new(path))},
    };
    for (const auto& [what, r] : calls) {
        ASSERT_FALSE(r) << what;
        // The root cause is compared because a call such as write_atomic can put the failed step
        // in front of it.
        EXPECT_EQ(r.error().root(), "path contains a NUL character") << what;
        EXPECT_EQ(r.error().kind, common::ErrorKind::invalid_input) << what;
    }
    EXPECT_EQ(dir.read("victim.txt"), "keep");
    EXPECT_EQ(dir.read("other"), "o");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted first. Finding exactly
    // these two shows that no temporary file, folder or shortened name was left behind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"other", "victim.txt"}));
}

// Every query or change of it would fail, and a walk up from it could only find some shorter path:
// refused before the system sees it, and before any folder on the way is made.
TEST(OsPaths, APathLongerThanTheSystemTakesIsRefusedBeforeAnythingIsMade) {
    TempDir dir;
    const std::string path = deep_path(dir.path(), kLongestPath + 1);
    bool elsewhere = false;
    const std::pair<const char*, common::Result<>> calls[] = {
        {"create_folders", platform::create_folders(path)},
        {"write_atomic", platform::write_atomic(path, "new")},
        {"create_new", outcome(platform::File::create_new(path))},
        {"open_append", outcome(platform::File::open_append(path))},
        {"lock", outcome(platform::ExclusiveFileLock::try_acquire(path, elsewhere))},
        {"read_file", outcome(platform::read_file(path))},
        {"stat", outcome(platform::stat(path))},
        {"list_folder", outcome(platform::list_folder(path))},
    };
    for (const auto& [what, r] : calls) {
        ASSERT_FALSE(r) << what;
        EXPECT_EQ(r.error().root(), "path is longer than the system allows (at most " + std::string(kLimitText) + ")")
            << what;
        EXPECT_EQ(r.error().kind, common::ErrorKind::invalid_input) << what;
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
