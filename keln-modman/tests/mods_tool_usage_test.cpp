// The command line of sorvane-mods: usage errors, their precedence, help, and the position of `order`.

#include <gtest/gtest.h>

#include "folder_tree.hpp"
#include "testing/temp_dir.hpp"
#include "tool_runner.hpp"

namespace {

using namespace mods_tests;
using Args = std::vector<std::string>;

// Runs the built tool as a child process and compares its exit code, standard output and standard
// error with exact expected text. The first test walks a table of these rows: an empty message
// stands for a help request, which must end with 0 and print the usage text, and a filled one for
// a rejected command line, which must end with 2. The other tests cover where the folder option
// may stand and which positions are accepted. Every test starts the child in a temporary folder of
// its own, so relative names such as X resolve there.
struct UsageCase {
    Args args;
    std::string message;  // the usage error; empty for a help request
};

// Brackets keep empty arguments and spaces visible in a failure message: {"order", "a.dll", ""}
// becomes "[order] [a.dll] [] ". The row with no arguments gives an empty string.
std::string describe(const Args& args) {
    std::string out;
    for (const auto& a : args) out += "[" + a + "] ";
    return out;
}

TEST(ModsToolUsage, UsageErrorsAndTheirPrecedence) {
    // Rows with more than one fault fix which one is reported. A --dir without a value wins even
    // over help, a missing command comes before a misplaced --overwrite, and that comes before an
    // unknown command or a bad position. The position is judged before the mod name, as the
    // nonsense.txt row shows. Help counts only in the command's place, so "list help" is an error.
    // 18446744073709551616 is 2^64, one more than 64 bits can hold.
    const UsageCase cases[] = {
        {{}, "no command"},
        {{"--dir"}, "--dir needs a folder"},
        {{"--dir", "X"}, "no command"},
        {{"help", "--dir"}, "--dir needs a folder"},
        {{"bogus", "--dir"}, "--dir needs a folder"},
        {{"--dir", "X", "--overwrite"}, "no command"},
        {{"--overwrite"}, "no command"},
#ifndef _WIN32  // Windows arguments are UTF-16: bytes that are not UTF-8 cannot be passed
        {{"--dir", "X", "\xFF"}, "no command"},
#endif
        {{"--dir", "A", "--dir", "B", "list"}, "unknown command, or wrong number of arguments"},
        {{"--overwrite", "list", "--dir", "X"}, "--overwrite only goes with add"},
        {{"--dir", "X", "--overwrite", "bogus"}, "--overwrite only goes with add"},
        {{"--dir", "X", "enable", "a.dll", "--overwrite"}, "--overwrite only goes with add"},
        {{"--dir", "X", "order", "a.dll", "x", "--overwrite"}, "--overwrite only goes with add"},
        {{"--dir", "X", "add", "--overwrite"}, "unknown command, or wrong number of arguments"},
        {{"--dir", "X", "LIST"}, "unknown command, or wrong number of arguments"},
        {{"--dir", "X", "Help"}, "unknown command, or wrong number of arguments"},
        {{"--dir", "X", "add"}, "unknown command, or wrong number of arguments"},
        {{"--dir", "X", "list", "extra"}, "unknown command, or wrong number of arguments"},
        {{"--dir", "X", "on", "extra"}, "unknown command, or wrong number of arguments"},
        {{"--dir", "X", "order", "a.dll"}, "unknown command, or wrong number of arguments"},
        {{"--dir", "X", "order", "a.dll", "1", "2"}, "unknown command, or wrong number of arguments"},
        {{"--dir", "X", "remove"}, "unknown command, or wrong number of arguments"},
        {{"--dir", "X", "order", "a.dll", "two"}, "the position is a number, 1 for first"},
        {{"--dir", "X", "order", "a.dll", "-1"}, "the position is a number, 1 for first"},
        {{"--dir", "X", "order", "a.dll", "1 2"}, "the position is a number, 1 for first"},
        {{"--dir", "X", "order", "a.dll", " 1"}, "the position is a number, 1 for first"},
        {{"--dir", "X", "order", "a.dll", ""}, "the position is a number, 1 for first"},
        {{"--dir", "X", "order", "a.dll", "+"}, "the position is a number, 1 for first"},
        {{"--dir", "X", "order", "a.dll", "++1"}, "the position is a number, 1 for first"},
        {{"--dir", "X", "order", "a.dll", "1.0"}, "the position is a number, 1 for first"},
        {{"--dir", "X", "order", "a.dll", "18446744073709551616"}, "the position is a number, 1 for first"},
        {{"--dir", "X", "order", "nonsense.txt", "x"}, "the position is a number, 1 for first"},
        {{"--overwrite", "help"}, ""},
        {{"help", "list", "extra"}, ""},
        {{"--help"}, ""},
        {{"-h", "--overwrite"}, ""},
        {{"list", "help"}, "unknown command, or wrong number of arguments"},
    };
    testing_support::TempDir dir;
    dir.write("X/a.dll", "a");
    // The tool writes this file with a heading line and CRLF line ends, so this bare text would
    // change even if a wrongly accepted command wrote the same order back.
    dir.write("X/load-order.txt", "a.dll\n");
    // Taken once before the loop and compared once after it: a mismatch tells that some row
    // changed the folder, but not which.
    const auto before = folder_tree(dir.path());
    for (const auto& c : cases) {
        auto run = run_tool(c.args, dir.path());
        if (c.message.empty()) {
            EXPECT_EQ(run.exit_code, 0) << describe(c.args);
            EXPECT_EQ(run.out, kUsage + "\n") << describe(c.args);
            EXPECT_EQ(run.err, "") << describe(c.args);
        } else {
            // Exit code 2 belongs to a bad command line; a well-formed command that fails, such as
            // position 0 in the last test, ends with 1.
            EXPECT_EQ(run.exit_code, 2) << describe(c.args);
            EXPECT_EQ(run.out, "") << describe(c.args);
            EXPECT_EQ(run.err, usage_error(c.message)) << describe(c.args);
        }
    }
    EXPECT_EQ(folder_tree(dir.path()), before) << "no usage error or help changes the folder";
}

TEST(ModsToolUsage, DirMayStandAnywhereAndIsTakenAsIs) {
    testing_support::TempDir dir;
    dir.write("X/a.dll", "a");
    // The two-byte content shows up in the bytes column, which tells this listing apart from that
    // of X with its one-byte mod.
    dir.write("--overwrite/b.dll", "bb");

    auto after = run_tool({"list", "--dir", "X"}, dir.path());
    EXPECT_EQ(after.exit_code, 0);
    EXPECT_EQ(after.out, "Mods folder: X\n" + kHeader + "  1  enabled   dll            1  a.dll\n");

    // The word after --dir is its value even when it spells an option. Had it also counted as the
    // flag, list would be refused with exit code 2.
    auto named = run_tool({"--dir", "--overwrite", "list"}, dir.path());
    EXPECT_EQ(named.exit_code, 0) << named.err;
    EXPECT_EQ(named.out, "Mods folder: --overwrite\n" + kHeader + "  1  enabled   dll            2  b.dll\n");
}

TEST(ModsToolUsage, PositionsAcceptAPlusAndTheWholeRange) {
    testing_support::TempDir dir;
    dir.write("X/a.dll", "a");
    dir.write("X/b.dll", "b");
    dir.write("X/c.dll", "c");
    // Taking a.dll out of a, b, c and putting it back in second place gives b, a, c.
    auto plus = run_tool({"--dir", "X", "order", "a.dll", "+2"}, dir.path());
    EXPECT_EQ(plus.exit_code, 0) << plus.err;
    EXPECT_EQ(plus.out, "Mods folder: X\n" + kHeader +
                            "  1  enabled   dll            1  b.dll\n"
                            "  2  enabled   dll            1  a.dll\n"
                            "  3  enabled   dll            1  c.dll\n");
    // 2^64 - 1 is the largest position that parses. Being past the end, it puts the mod last: the
    // b, a, c left by the step before becomes a, c, b.
    auto largest = run_tool({"--dir", "X", "order", "b.dll", "18446744073709551615"}, dir.path());
    EXPECT_EQ(largest.exit_code, 0) << largest.err;
    EXPECT_EQ(dir.read("X/load-order.txt"),
              "# Load order: one mod file name per line, the first loads first.\r\na.dll\r\nc.dll\r\nb.dll\r\n");
    // Zero is a number, so it passes the usage check and is refused by the command itself: exit
    // code 1 and no usage text.
    auto zero = run_tool({"--dir", "X", "order", "a.dll", "0"}, dir.path());
    EXPECT_EQ(zero.exit_code, 1);
    EXPECT_EQ(zero.out, "");
    EXPECT_EQ(zero.err, "Error: positions start at 1\n");
}

}  // namespace
