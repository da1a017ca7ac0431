// What each command of sorvane-mods prints and leaves behind in the mods folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "folder_tree.hpp"
#include "platform/file.hpp"
#include "testing/links.hpp"
#include "testing/temp_dir.hpp"
#include "tool_runner.hpp"

namespace {

using namespace mods_tests;
using Args = std::vector<std::string>;
using Tree = std::vector<std::string>;

const std::string kWarning =
    "Mods are native code with full access to your PC. Only install mods from sources you trust.\n";
const std::string kDefaultHeader = "# Load order: one mod file name per line, the first loads first.\r\n";
const std::string kAllOff =
    "All mods are off while this file exists.\r\nDelete it, or run mods-all-on.cmd, to turn them back on.\r\n";

struct File {
    std::string path;
    std::string bytes;
};

struct CommandCase {
    const char* what;
    std::vector<File> files;  // laid out below the test folder first; a path ending in '/' is a folder
    Args args;                // run in the test folder; the mods folder is "m"
    int exit_code;
    std::string out;
    std::string err;
    Tree after;               // the test folder's contents afterwards (see folder_tree)
    std::optional<std::string> no_mods = {};
};

void lay_out(const testing_support::TempDir& dir, const std::vector<File>& files) {
    for (const auto& f : files) {
        if (f.path.ends_with('/')) dir.mkdir(f.path);
        else dir.write(f.path, f.bytes);
    }
}

void run_cases(const std::vector<CommandCase>& cases) {
    for (const auto& c : cases) {
        testing_support::TempDir dir;
        lay_out(dir, c.files);
        auto run = run_tool(c.args, dir.path(), c.no_mods);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.what;
        EXPECT_EQ(run.out, c.out) << c.what;
        EXPECT_EQ(comparable_report(run.err), comparable_report(c.err)) << c.what;
        EXPECT_EQ(folder_tree(dir.path()), c.after) << c.what;
    }
}

TEST(ModsToolCommands, ListLayout) {
    // clang-format off
    run_cases({
        {"a missing folder has no mods and is not created", {}, {"--dir", "m", "list"}, 0,
         "Mods folder: m\nNo mods.\n", "", {}},
        {"the env notice also shows for no mods", {}, {"--dir", "m", "list"}, 0,
         "Mods folder: m\nAll mods are OFF here (KELN_NO_MODS=1).\nNo mods.\n", "", {}, "\t1"},
        {"load order first, unlisted by byte order, then disabled by path; non-mods ignored",
         {{"m/B.dll", "bbb"},
          {"m/a.dll", "a"},
          {"m/c.asi", std::string(22, 'c')},
          {"m/README.txt", "r"},
          {"m/x.dll/", ""},
          {"m/sub/d.dll", "d"},
          {"m/.dll", "hidden"},
          {"m/load-order.txt", "c.asi\r\nx.dll\r\na.dll\r\n"},
          {"m/disabled/z.DLL", "zzzz"},
          {"m/disabled/y.asi", ""}},
         {"--dir", "m", "list"}, 0,
         "Mods folder: m\n" + kHeader +
             "  1  enabled   asi           22  c.asi\n"
             "  2  enabled   dll            1  a.dll\n"
             "  3  enabled   dll            3  B.dll\n"
             "  -  disabled  asi            0  y.asi\n"
             "  -  disabled  dll            4  z.DLL\n",
         "",
         {"m/", "m/.dll=hidden", "m/B.dll=bbb", "m/README.txt=r", "m/a.dll=a", "m/c.asi=" + std::string(22, 'c'),
          "m/disabled/", "m/disabled/y.asi=", "m/disabled/z.DLL=zzzz", "m/load-order.txt=c.asi\r\nx.dll\r\na.dll\r\n",
          "m/sub/", "m/sub/d.dll=d", "m/x.dll/"}},
        {"both off notices, in order", {{"m/a.dll", "a"}, {"m/all-off.txt/", ""}}, {"--dir", "m", "list"}, 0,
         "Mods folder: m\nAll mods are OFF (all-off.txt).\nAll mods are OFF here (KELN_NO_MODS=1).\n" + kHeader +
             "  1  enabled   dll            1  a.dll\n",
         "", {"m/", "m/a.dll=a", "m/all-off.txt/"}, " 1 "},
        {"KELN_NO_MODS=01 does not count", {{"m/a.dll", "a"}}, {"--dir", "m", "list"}, 0,
         "Mods folder: m\n" + kHeader + "  1  enabled   dll            1  a.dll\n", "", {"m/", "m/a.dll=a"}, "01"},
        {"an unreadable load order (a folder) gives path order", {{"m/b.dll", "b"}, {"m/a.dll", "a"},
         {"m/load-order.txt/", ""}}, {"--dir", "m", "list"}, 0,
         "Mods folder: m\n" + kHeader + "  1  enabled   dll            1  a.dll\n  2  enabled   dll            1  b.dll\n",
         "", {"m/", "m/a.dll=a", "m/b.dll=b", "m/load-order.txt/"}},
    });
    // clang-format on
}

TEST(ModsToolCommands, ListShowsLinksAndWideSizes) {
    namespace fs = std::filesystem;
    using testing_support::make_file_link;
    testing_support::TempDir dir;
    dir.write("real.bin", "12345");
    dir.mkdir("m");
    const bool links =
        make_file_link("../real.bin", dir.at("m/z.ASI")) && make_file_link("../missing.bin", dir.at("m/y.dll"));
    {
        auto big = platform::File::create_new(dir.at("m/big.dll"));
        ASSERT_TRUE(big);
    }
    // Sparse where the file system can: on Linux it takes no room. Under Wine the system may reserve the
    // whole size, which a nearly full disk refuses; that says nothing of the listing.
    std::error_code resized;
    fs::resize_file(dir.at("m/big.dll"), 12345678901ull, resized);
    if (resized) GTEST_SKIP() << "a file of 12,345,678,901 bytes cannot be made here: " << resized.message();
    if (links) make_file_link("missing", dir.at("m/all-off.txt"));
    auto run = run_tool({"--dir", "m", "list"}, dir.path());
    EXPECT_EQ(run.exit_code, 0);
    if (!links) {
        EXPECT_EQ(run.out, "Mods folder: m\n" + kHeader + "  1  enabled   dll   12345678901  big.dll\n");
        GTEST_SKIP() << "the links: " << testing_support::kNoLinksHere;
    }
    EXPECT_EQ(run.out, "Mods folder: m\n" + kHeader +
                           "  1  enabled   dll   12345678901  big.dll\n"
                           "  2  enabled   asi            5  z.ASI\n")
        << "a link to a file is a mod, a link to nothing is not, and an all-off.txt link to nothing leaves mods on";
}

TEST(ModsToolCommands, EnableAndDisable) {
    // clang-format off
    run_cases({
        {"enable repeats the name as typed and keeps the file's own name", {{"m/disabled/a.dll", "a"}},
         {"--dir", "m", "enable", "A.DLL"}, 0, "A.DLL is enabled.\n", "", {"m/", "m/a.dll=a", "m/disabled/"}},
        {"disable creates the disabled folder", {{"m/Mod.asi", "x"}}, {"disable", "mod.ASI", "--dir", "m"}, 0,
         "mod.ASI is disabled.\n", "", {"m/", "m/disabled/", "m/disabled/Mod.asi=x"}},
        {"a mod already disabled: success, nothing moves", {{"m/disabled/x.dll", "x"}},
         {"--dir", "m", "disable", "x.dll"}, 0, "x.dll is disabled.\n", "", {"m/", "m/disabled/", "m/disabled/x.dll=x"}},
        {"a name that is nowhere", {}, {"--dir", "m", "enable", "q.dll"}, 1, "",
         "Error: there is no mod named q.dll\n", {}},
        {"copies in both folders: nothing moves", {{"m/a.dll", "1"}, {"m/disabled/A.dll", "2"}},
         {"--dir", "m", "enable", "a.dll"}, 1, "",
         "Error: a.dll is both enabled and disabled; remove it, then add the copy you want\n",
         {"m/", "m/a.dll=1", "m/disabled/", "m/disabled/A.dll=2"}},
        {"a refused name", {{"m/a.txt", "t"}}, {"--dir", "m", "disable", "a.txt"}, 1, "",
         "Error: a.txt is not a mod file name (a .dll or .asi file, without folders)\n", {"m/", "m/a.txt=t"}},
        {"a name with a folder", {{"m/disabled/a.dll", "a"}}, {"--dir", "m", "enable", "disabled/a.dll"}, 1, "",
         "Error: disabled/a.dll is not a mod file name (a .dll or .asi file, without folders)\n",
         {"m/", "m/disabled/", "m/disabled/a.dll=a"}},
        {"enabling keeps all-off.txt and the load order", {{"m/disabled/a.dll", "a"}, {"m/all-off.txt", ""},
         {"m/load-order.txt", "b.dll\n"}}, {"--dir", "m", "enable", "a.dll"}, 0, "a.dll is enabled.\n", "",
         {"m/", "m/a.dll=a", "m/all-off.txt=", "m/disabled/", "m/load-order.txt=b.dll\n"}},
    });
    // clang-format on
}

TEST(ModsToolCommands, AddAndRemove) {
    // clang-format off
    run_cases({
        {"add into a missing folder creates it and writes no load order", {{"src/a.dll", "new"}},
         {"--dir", "m", "add", "src/a.dll"}, 0, "Added " + native("m/a.dll") + ".\n" + kWarning, "",
         {"m/", "m/a.dll=new", "src/", "src/a.dll=new"}},
        {"an installed copy is refused without --overwrite", {{"src/foo.dll", "new"}, {"m/Foo.dll", "old"}},
         {"--dir", "m", "add", "src/foo.dll"}, 1, "",
         "Error: foo.dll is already installed. Add --overwrite to replace it.\n",
         {"m/", "m/Foo.dll=old", "src/", "src/foo.dll=new"}},
        {"a disabled copy counts as installed", {{"src/foo.dll", "new"}, {"m/disabled/foo.dll", "old"}},
         {"--dir", "m", "add", "src/foo.dll"}, 1, "",
         "Error: foo.dll is already installed. Add --overwrite to replace it.\n",
         {"m/", "m/disabled/", "m/disabled/foo.dll=old", "src/", "src/foo.dll=new"}},
        {"--overwrite sets both copies aside, numbered without regard to case",
         {{"src/foo.dll", "new"}, {"m/Foo.dll", "old"}, {"m/disabled/FOO.DLL", "dis"}, {"m/removed/foo.dll", "gone"},
          {"m/load-order.txt", "x.dll\r\nfoo.dll\r\n"}},
         {"--dir", "m", "add", "--overwrite", "src/foo.dll"}, 0, "Added " + native("m/foo.dll") + ".\n" + kWarning, "",
         {"m/", "m/disabled/", "m/foo.dll=new", "m/load-order.txt=x.dll\r\nfoo.dll\r\n", "m/removed/",
          "m/removed/FOO (3).DLL=dis", "m/removed/Foo (2).dll=old", "m/removed/foo.dll=gone", "src/",
          "src/foo.dll=new"}},
        {"the installed copy itself", {{"m/foo.dll", "x"}}, {"--dir", "m", "add", "m/foo.dll", "--overwrite"}, 1, "",
         "Error: foo.dll is that file already; use enable or disable\n", {"m/", "m/foo.dll=x"}},
        {"the disabled copy itself", {{"m/disabled/foo.dll", "x"}}, {"--dir", "m", "add", "m/disabled/foo.dll"}, 1,
         "", "Error: foo.dll is that file already; use enable or disable\n",
         {"m/", "m/disabled/", "m/disabled/foo.dll=x"}},
        {"a folder named like a mod", {{"src/x.dll/", ""}}, {"--dir", "m", "add", "src/x.dll"}, 1, "",
         "Error: src/x.dll is not a file\n", {"src/", "src/x.dll/"}},
        {"a missing file", {}, {"--dir", "m", "add", "src/nope.dll"}, 1, "", "Error: src/nope.dll is not a file\n", {}},
        {"a file that is not a mod", {{"notes.txt", "n"}}, {"--dir", "m", "add", "notes.txt"}, 1, "",
         "Error: notes.txt is not a mod file name (a .dll or .asi file, without folders)\n", {"notes.txt=n"}},
        {"a device name is refused before the file is looked at", {{"src/", ""}},
         {"--dir", "m", "add", "src/NUL.dll"}, 1, "",
         "Error: NUL.dll is not a mod file name (a .dll or .asi file, without folders)\n", {"src/"}},
        {"and so is one with superscript digits", {{"src/", ""}}, {"--dir", "m", "disable", "com\u00B9.asi"}, 1, "",
         "Error: com\u00B9.asi is not a mod file name (a .dll or .asi file, without folders)\n", {"src/"}},
        {"a path ending in two dots", {{"src/", ""}}, {"--dir", "m", "add", "src/.."}, 1, "",
         "Error: src/.. is not a mod file\n", {"src/"}},
#ifndef _WIN32  // Windows file names are UTF-16: bytes that are not UTF-8 cannot name a file there
        {"a file name that is not valid UTF-8", {{"src/a\xFF.dll", "x"}}, {"--dir", "m", "add", "src/a\xFF.dll"}, 1,
         "", "Error: src/a\uFFFD.dll is not a mod file\n", {"src/", "src/a\xFF.dll=x"}},
#endif
        {"remove sets every copy aside, enabled first", {{"m/a.dll", "1"}, {"m/disabled/A.DLL", "2"}},
         {"--dir", "m", "remove", "a.DLL"}, 0, "Moved a.DLL to removed.\n", "",
         {"m/", "m/disabled/", "m/removed/", "m/removed/A (2).DLL=2", "m/removed/a.dll=1"}},
        {"remove counts on past taken names", {{"m/a.dll", "3"}, {"m/removed/a.dll", "1"}, {"m/removed/a (2).dll", "2"}},
         {"--dir", "m", "remove", "a.dll"}, 0, "Moved a.dll to removed.\n", "",
         {"m/", "m/removed/", "m/removed/a (2).dll=2", "m/removed/a (3).dll=3", "m/removed/a.dll=1"}},
        {"remove of a name that is nowhere", {{"m/removed/a.dll", "1"}}, {"--dir", "m", "remove", "a.dll"}, 1, "",
         "Error: there is no mod named a.dll\n", {"m/", "m/removed/", "m/removed/a.dll=1"}},
    });
    // clang-format on
}

TEST(ModsToolCommands, AddThroughALinkToTheInstalledCopyIsRefused) {
    testing_support::TempDir dir;
    dir.write("m/disabled/foo.dll", "x");
    if (!testing_support::make_folder_link(native("m/disabled"), dir.at("via")))
        GTEST_SKIP() << testing_support::kNoLinksHere;
    auto run = run_tool({"--dir", "m", "add", "via/foo.dll", "--overwrite"}, dir.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "Error: foo.dll is that file already; use enable or disable\n");
}

TEST(ModsToolCommands, Order) {
    const std::string abc = "  1  enabled   dll            1  ";
    // clang-format off
    run_cases({
        {"stale names keep their place, the default header comes first",
         {{"m/a.dll", "a"}, {"m/b.dll", "b"}, {"m/c.dll", "c"}, {"m/load-order.txt", "b.dll\ngone.dll\na.dll"}},
         {"--dir", "m", "order", "C.DLL", "1"}, 0,
         "Mods folder: m\n" + kHeader +
             "  1  enabled   dll            1  c.dll\n"
             "  2  enabled   dll            1  b.dll\n"
             "  3  enabled   dll            1  a.dll\n",
         "",
         {"m/", "m/a.dll=a", "m/b.dll=b", "m/c.dll=c",
          "m/load-order.txt=" + kDefaultHeader + "c.dll\r\nb.dll\r\ngone.dll\r\na.dll\r\n"}},
        {"comments are hoisted, a position past the end is last, disabled names stay as stale names",
         {{"m/a.dll", "a"}, {"m/b.asi", "b"}, {"m/disabled/d.dll", "d"},
          {"m/load-order.txt", "\xEF\xBB\xBF# top\r\nd.dll\r\n  # middle  \r\nA.DLL\r\nb.asi\r\n"}},
         {"--dir", "m", "order", "a.dll", "99"}, 0,
         "Mods folder: m\n" + kHeader +
             "  1  enabled   asi            1  b.asi\n"
             "  2  enabled   dll            1  a.dll\n"
             "  -  disabled  dll            1  d.dll\n",
         "",
         {"m/", "m/a.dll=a", "m/b.asi=b", "m/disabled/", "m/disabled/d.dll=d",
          "m/load-order.txt=# top\r\n# middle\r\nd.dll\r\nb.asi\r\na.dll\r\n"}},
        {"the list after a move carries the notices", {{"m/a.dll", "a"}, {"m/all-off.txt", "x"}},
         {"--dir", "m", "order", "a.dll", "1"}, 0,
         "Mods folder: m\nAll mods are OFF (all-off.txt).\nAll mods are OFF here (KELN_NO_MODS=1).\n" + kHeader +
             abc + "a.dll\n",
         "", {"m/", "m/a.dll=a", "m/all-off.txt=x", "m/load-order.txt=" + kDefaultHeader + "a.dll\r\n"}, "1"},
        {"a disabled mod is not enabled", {{"m/disabled/x.dll", "x"}}, {"--dir", "m", "order", "x.dll", "1"}, 1, "",
         "Error: x.dll is not an enabled mod\n", {"m/", "m/disabled/", "m/disabled/x.dll=x"}},
        {"a name starting with #", {{"m/#a.dll", "a"}}, {"--dir", "m", "order", "#A.dll", "1"}, 1, "",
         "Error: #a.dll: a name starting with # or a space cannot be listed; rename it\n", {"m/", "m/#a.dll=a"}},
        {"a name starting with a blank", {{"m/ b.dll", "b"}}, {"--dir", "m", "order", " b.dll", "1"}, 1, "",
         "Error:  b.dll: a name starting with # or a space cannot be listed; rename it\n", {"m/", "m/ b.dll=b"}},
        {"a load order that cannot be read", {{"m/a.dll", "a"}, {"m/load-order.txt/", ""}},
         {"--dir", "m", "order", "a.dll", "1"}, 1, "", kFolderIsNoFileError,
         {"m/", "m/a.dll=a", "m/load-order.txt/"}},
        {"the name is checked before the position", {{"m/a.dll", "a"}}, {"--dir", "m", "order", "a.txt", "0"}, 1, "",
         "Error: a.txt is not a mod file name (a .dll or .asi file, without folders)\n", {"m/", "m/a.dll=a"}},
    });
    // clang-format on
}

// A file name that no line of load-order.txt can hold (a comment, trimmed, split, or not valid UTF-8) is
// listed after the listed mods and never written: a rewrite leaves no stale line behind, however often.
TEST(ModsToolCommands, OrderLeavesOutNamesThatCannotBeLines) {
    testing_support::TempDir dir;
    std::vector<std::string> names = {"m/#x.dll", "m/ y.dll", "m/z .dll", "m/a.dll", "m/b.dll"};
    const std::string row = "  enabled   dll            1  ";
    std::string unwritable_rows;
#ifndef _WIN32  // Windows file names hold no line feed, and are UTF-16, which no stray byte can be
    names.insert(names.end(), {"m/c\nd.dll", "m/\xff.dll"});
    unwritable_rows = "  6" + row + "c\nd.dll\n" + "  7" + row + "\uFFFD.dll\n";
#endif
    for (const auto& name : names) dir.write(name, "1");
    for (int round = 1; round <= 2; ++round) {
        auto run = run_tool({"--dir", "m", "order", "b.dll", "1"}, dir.path());
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(dir.read("m/load-order.txt"), kDefaultHeader + "b.dll\r\na.dll\r\nz .dll\r\n") << "round " << round;
        EXPECT_EQ(run.out, "Mods folder: m\n" + kHeader + "  1" + row + "b.dll\n" + "  2" + row + "a.dll\n" + "  3" +
                               row + "z .dll\n" + "  4" + row + " y.dll\n" + "  5" + row + "#x.dll\n" + unwritable_rows)
            << "round " << round;
    }
}

#ifndef _WIN32  // Windows file names are UTF-16: bytes that are not UTF-8 cannot name a file there
// A file name that is not valid UTF-8 is shown with U+FFFD in place of each invalid sequence, and a name given
// as shown picks that file when it is the only one so shown: the launcher, whose commands carry text only,
// can name it no other way. A name equal to a file's own name byte for byte picks that file first.
TEST(ModsToolCommands, NamesThatAreNotValidText) {
    // clang-format off
    run_cases({
        {"the name as shown picks the one file so shown", {{"m/\xff.dll", "f"}},
         {"--dir", "m", "remove", "\uFFFD.DLL"}, 0, "Moved \uFFFD.DLL to removed.\n", "",
         {"m/", "m/removed/", "m/removed/\xff.dll=f"}},
        {"and so does another unreadable name shown the same", {{"m/\xff.dll", "f"}},
         {"--dir", "m", "disable", "\xfe.dll"}, 0, "\uFFFD.dll is disabled.\n", "",
         {"m/", "m/disabled/", "m/disabled/\xff.dll=f"}},
        {"the name as typed, byte for byte, picks its file among several", {{"m/\xff.dll", "f"}, {"m/\xfe.dll", "e"}},
         {"--dir", "m", "disable", "\xFF.DLL"}, 0, "\uFFFD.DLL is disabled.\n", "",
         {"m/", "m/disabled/", "m/disabled/\xff.dll=f", "m/\xfe.dll=e"}},
        {"the name as shown stands for none of several", {{"m/\xff.dll", "f"}, {"m/\xfe.dll", "e"}},
         {"--dir", "m", "disable", "\uFFFD.dll"}, 1, "",
         "Error: \uFFFD.dll could be any of 2 files whose names are not valid text; rename them\n",
         {"m/", "m/\xfe.dll=e", "m/\xff.dll=f"}},
        {"a file really named with U+FFFD is its own name", {{"m/\xff.dll", "f"}, {"m/\uFFFD.dll", "r"}},
         {"--dir", "m", "disable", "\uFFFD.dll"}, 0, "\uFFFD.dll is disabled.\n", "",
         {"m/", "m/disabled/", "m/disabled/\uFFFD.dll=r", "m/\xff.dll=f"}},
        {"an enabled copy in one folder and a disabled one in the other", {{"m/\xff.dll", "f"},
         {"m/disabled/\xfe.dll", "e"}}, {"--dir", "m", "enable", "\uFFFD.dll"}, 1, "",
         "Error: \uFFFD.dll is both enabled and disabled; remove it, then add the copy you want\n",
         {"m/", "m/disabled/", "m/disabled/\xfe.dll=e", "m/\xff.dll=f"}},
        {"order says what keeps the name out of the load order", {{"m/\xff.dll", "f"}},
         {"--dir", "m", "order", "\uFFFD.dll", "1"}, 1, "",
         "Error: \uFFFD.dll: a name that is not valid text cannot be listed; rename it\n", {"m/", "m/\xff.dll=f"}},
    });
    // clang-format on
}

// Control characters of a name reach an error text escaped; order says why a name with a line break
// cannot be listed.
TEST(ModsToolCommands, ControlCharactersInNames) {
    // clang-format off
    run_cases({
        {"a line break", {{"m/a\nb.dll", "x"}}, {"--dir", "m", "order", "a\nb.dll", "1"}, 1, "",
         "Error: a\\nb.dll: a name holding a line break cannot be listed; rename it\n", {"m/", "m/a\nb.dll=x"}},
        {"a carriage return", {{"m/\rb.dll", "x"}}, {"--dir", "m", "order", "\rb.dll", "1"}, 1, "",
         "Error: \\rb.dll: a name holding a line break cannot be listed; rename it\n", {"m/", "m/\rb.dll=x"}},
        {"a tab in front", {{"m/\tb.dll", "x"}}, {"--dir", "m", "order", "\tb.dll", "1"}, 1, "",
         "Error: \\tb.dll: a name starting with # or a space cannot be listed; rename it\n", {"m/", "m/\tb.dll=x"}},
        {"no such mod", {}, {"--dir", "m", "enable", "\x1B[2Jx.dll"}, 1, "",
         "Error: there is no mod named \\u{1B}[2Jx.dll\n", {}},
        {"a refused name", {}, {"--dir", "m", "disable", "a\x07.txt"}, 1, "",
         "Error: a\\u{7}.txt is not a mod file name (a .dll or .asi file, without folders)\n", {}},
        {"not enabled", {{"m/disabled/a\nb.dll", "x"}}, {"--dir", "m", "order", "a\nb.dll", "1"}, 1, "",
         "Error: a\\nb.dll is not an enabled mod\n", {"m/", "m/disabled/", "m/disabled/a\nb.dll=x"}},
        {"a source that is no file", {}, {"--dir", "m", "add", "src\n/a.dll"}, 1, "",
         "Error: src\\n/a.dll is not a file\n", {}},
    });
    // clang-format on
}
#endif

// A mods folder path that names something else than a folder: the changing commands say so, and nothing is
// created or written.
TEST(ModsToolCommands, ModsFolderThatIsNotAFolder) {
    testing_support::TempDir dir;
    dir.write("file", "keep");
    dir.write("src/m.dll", "m");
    std::vector<std::string> targets = {"file"};
#ifndef _WIN32  // a named pipe cannot stand in a folder on Windows, and /dev/null has no counterpart there
    platform::RunRequest mkfifo;
    mkfifo.argv = {"mkfifo", dir.at("fifo")};
    ASSERT_TRUE(platform::run_captured(mkfifo));
    targets.insert(targets.end(), {"fifo", "/dev/null"});
#endif
    const auto before = folder_tree(dir.path());
    for (const auto& target : targets) {
        for (const auto& args : {Args{"add", "src/m.dll"}, Args{"add", "src/m.dll", "--overwrite"},
                                 Args{"disable", "m.dll"}, Args{"order", "m.dll", "1"}, Args{"off"}, Args{"on"}}) {
            Args full = {"--dir", target};
            full.insert(full.end(), args.begin(), args.end());
            auto run = run_tool(full, dir.path());
            EXPECT_EQ(run.exit_code, 1) << target << " " << args[0];
            EXPECT_EQ(run.err, "Error: the mods folder " + target + " is not a folder\n") << target << " " << args[0];
        }
    }
    EXPECT_EQ(folder_tree(dir.path()), before);
}

#ifndef _WIN32  // a named pipe cannot stand in a folder on Windows (pipes live in \\.\pipe\ only)
TEST(ModsToolCommands, ALoadOrderThatIsAPipeIsNotWaitedFor) {
    testing_support::TempDir dir;
    dir.write("m/b.dll", "b");
    dir.write("m/a.dll", "a");
    platform::RunRequest mkfifo;
    mkfifo.argv = {"mkfifo", dir.at("m/load-order.txt")};
    ASSERT_TRUE(platform::run_captured(mkfifo));
    auto list = run_tool({"--dir", "m", "list"}, dir.path());
    EXPECT_EQ(list.out, "Mods folder: m\n" + kHeader + "  1  enabled   dll            1  a.dll\n" +
                            "  2  enabled   dll            1  b.dll\n");
    auto order = run_tool({"--dir", "m", "order", "b.dll", "1"}, dir.path());
    EXPECT_EQ(order.exit_code, 1);
    EXPECT_EQ(order.err, "Error: m/load-order.txt is not a regular file\n");
}
#endif

#ifdef _WIN32
// The mod library matches names without regard to ASCII case only, so \u00E4.dll and \u00C4.dll are two mods
// to it; the Windows file system takes them as one name (its case folding covers every letter). Where the
// two meet, nothing is overwritten or lost: the name counts as taken.
TEST(ModsToolCommands, WindowsNamesThatTheFileSystemTakesAsOne) {
    const std::string upper = "\u00C4.dll";  // \u00C4, A with diaeresis
    const std::string lower = "\u00E4.dll";  // its lower-case form
    // clang-format off
    run_cases({
        {"enabling a mod whose name the enabled folder already holds in other case: nothing moves",
         {{"m/" + lower, "enabled"}, {"m/disabled/" + upper, "disabled"}}, {"--dir", "m", "enable", upper}, 1, "",
         "Error: " + upper + " is both enabled and disabled; remove it, then add the copy you want\n",
         {"m/", "m/disabled/", "m/disabled/" + upper + "=disabled", "m/" + lower + "=enabled"}},
        {"adding under a name the folder holds in other case is refused without --overwrite",
         {{"m/" + upper, "old"}, {"src/" + lower, "new"}}, {"--dir", "m", "add", "src/" + lower}, 1, "",
         "Error: " + lower + " is already installed. Add --overwrite to replace it.\n",
         {"m/", "m/" + upper + "=old", "src/", "src/" + lower + "=new"}},
        {"and with --overwrite the old file is set aside, not replaced",
         {{"m/" + upper, "old"}, {"src/" + lower, "new"}}, {"--dir", "m", "add", "--overwrite", "src/" + lower}, 0,
         "Added " + native("m/" + lower) + ".\n" + kWarning, "",
         {"m/", "m/removed/", "m/removed/" + lower + "=old", "m/" + lower + "=new", "src/", "src/" + lower + "=new"}},
        {"a set-aside name taken in other case is numbered",
         {{"m/" + lower, "mod"}, {"m/removed/" + upper, "earlier"}}, {"--dir", "m", "remove", lower}, 0,
         "Moved " + lower + " to removed.\n", "",
         {"m/", "m/removed/", "m/removed/" + upper + "=earlier", "m/removed/\u00E4 (2).dll=mod"}},
    });
    // clang-format on
}
#endif

TEST(ModsToolCommands, OffAndOn) {
    // clang-format off
    run_cases({
        {"off creates the folder and writes the 100 bytes", {}, {"--dir", "m/deep", "off"}, 0, "All mods are off.\n",
         "", {"m/", "m/deep/", "m/deep/all-off.txt=" + kAllOff}},
        {"off again rewrites the same bytes; no mod moves", {{"m/all-off.txt", "by hand"}, {"m/a.dll", "a"}},
         {"--dir", "m", "off"}, 0, "All mods are off.\n", "", {"m/", "m/a.dll=a", "m/all-off.txt=" + kAllOff}},
        {"on when already on", {{"m/a.dll", "a"}}, {"--dir", "m", "on"}, 0, "Mods are on.\n", "", {"m/", "m/a.dll=a"}},
        {"on deletes the switch", {{"m/a.dll", "a"}, {"m/all-off.txt", kAllOff}}, {"--dir", "m", "on"}, 0,
         "Mods are on.\n", "", {"m/", "m/a.dll=a"}},
        {"on reminds of KELN_NO_MODS", {}, {"--dir", "m", "on"}, 0,
         "Mods are on.\nKELN_NO_MODS=1 is still set here, which turns them off.\n", "", {}, "1\n"},
        {"on with a folder named all-off.txt fails with the system's error", {{"m/all-off.txt/", ""}},
         {"--dir", "m", "on"}, 1, "", kFolderIsNoFileError, {"m/", "m/all-off.txt/"}},
        {"off with a folder named all-off.txt: the system's error alone, no temporary file left",
         {{"m/all-off.txt/", ""}}, {"--dir", "m", "off"}, 1, "", kFolderIsNoFileError,
         {"m/", "m/all-off.txt/"}},
        {"an empty folder path", {}, {"--dir", "", "off"}, 1, "", "Error: cannot make an empty path absolute\n", {}},
    });
    // clang-format on
}

TEST(ModsToolCommands, DefaultFolderIsBesideTheExecutable) {
    testing_support::TempDir dir;
    dir.mkdir("bin");
    const auto copy = dir.at(std::string("bin/sorvane-mods") + kExeSuffix);
    std::filesystem::copy_file(kToolPath, copy);
    dir.write("a.dll", "a");
    auto empty = run_program(copy, {"list"}, dir.path());
    EXPECT_EQ(empty.exit_code, 0) << empty.err;
    EXPECT_EQ(empty.out, "Mods folder: " + dir.at("bin/mods") + "\nNo mods.\n");
    auto added = run_program(copy, {"add", "a.dll"}, dir.path());
    EXPECT_EQ(added.exit_code, 0) << added.err;
    EXPECT_EQ(added.out, "Added " + dir.at("bin/mods/a.dll") + ".\n" + kWarning);
    EXPECT_EQ(dir.read("bin/mods/a.dll"), "a");
}

#ifndef _WIN32  // needs /dev/full and a Unix shell, which have no Windows counterpart a test can start
// Standard output that cannot be written: the run fails, and a change already made stays made.
TEST(ModsToolCommands, FailedWriteToStandardOutputIsAFailure) {
    testing_support::TempDir dir;
    dir.write("m/a.dll", "a");
    auto to_full = [&](const Args& args) {
        Args shell = {"-c", "exec \"$0\" \"$@\" > /dev/full", kToolPath};
        shell.insert(shell.end(), args.begin(), args.end());
        return run_program("/bin/sh", shell, dir.path());
    };
    for (const auto& args : {Args{"--dir", "m", "list"}, Args{"help"}, Args{"--dir", "m", "off"}}) {
        auto run = to_full(args);
        EXPECT_EQ(run.exit_code, 1) << args.back();
        EXPECT_EQ(run.err, "Error: No space left on device (os error 28)\n") << args.back();
    }
    EXPECT_EQ(dir.read("m/all-off.txt"), kAllOff);
}
#endif

}  // namespace
