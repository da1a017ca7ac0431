/*
 * Checks the library side of load-order.txt and of the off switch by calling the functions
 * directly, without starting the tool. Text goes through parse_load_order into names,
 * compose_load_order turns names and the previous text back into a file, and sort_in_list_order
 * applies such names to mod paths. A round trip ties the reader to the writer, so a change to the
 * line format has to be made on both sides. Most tests loop over a table and print the row's
 * description when it fails.
 */
#include "lib/load_order.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "lib/mod_list.hpp"
#include "lib/off_switch.hpp"
#include "testing/temp_dir.hpp"

namespace {

using Names = std::vector<std::string>;

// The first spelling of a duplicate wins: B.dll is kept and the later b.DLL is dropped. Literals
// are split after \xBF where the next letter is a hex digit, as the escape would otherwise swallow
// the a of a.dll.
TEST(LoadOrderReader, Table) {
    struct Case {
        const char* what;
        std::string text;
        Names names;
    };
    // clang-format off
    const Case cases[] = {
        {"byte order mark, comment, blanks, duplicate, last line without end",
         "\xEF\xBB\xBF# mods\n\n  B.dll \t\nb.DLL\n#c.dll\nA.dll", {"B.dll", "A.dll"}},
        {"several leading marks are all dropped", "\xEF\xBB\xBF\xEF\xBB\xBF" "a.dll\n", {"a.dll"}},
        {"a mark later on stays part of the line", "a.dll\n\xEF\xBB\xBF" "b.dll\n", {"a.dll", "\xEF\xBB\xBF" "b.dll"}},
        {"CR LF line ends", "a.dll\r\nb.dll\r\n", {"a.dll", "b.dll"}},
        {"a lone CR does not end a line", "a.dll\rb.dll\r", {"a.dll\rb.dll"}},
        {"Unicode white space is trimmed", "\u3000a.dll\u00A0\n\u2003#x.dll\n", {"a.dll"}},
        {"a comment needs # first after trimming", "  # x.dll\nx#.dll\n", {"x#.dll"}},
        {"stale and unchecked names are kept", "gone.dll\nnot a mod.txt\n", {"gone.dll", "not a mod.txt"}},
        {"duplicates ignore ASCII case only", "\u00E4.dll\n\u00C4.dll\n\u00E4.DLL\n", {"\u00E4.dll", "\u00C4.dll"}},
        {"empty", "", {}},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(modman::parse_load_order(c.text), c.names) << c.what;
}

// A missing file is a success with empty text, which the "<error>" fallback tells apart from a
// failed read.
TEST(LoadOrderReader, FileIsReadLeniently) {
    testing_support::TempDir dir;
    EXPECT_EQ(modman::read_load_order_text(dir.path()).value_or("<error>"), "") << "a missing file is empty";
    dir.write("load-order.txt", "a\xFF.dll\n");
    EXPECT_EQ(modman::load_order(dir.path()), Names{"a\uFFFD.dll"}) << "invalid UTF-8 becomes U+FFFD";

    testing_support::TempDir other;
    other.mkdir("load-order.txt");
    // load_order turns this failure into an empty order, so code that must tell an unreadable file
    // from an empty one needs read_load_order_text.
    EXPECT_FALSE(modman::read_load_order_text(other.path())) << "a folder of that name cannot be read";
    EXPECT_EQ(modman::load_order(other.path()), Names{}) << "and then gives no order";
}

// The previous text gives only its comments; names and their order come from the argument alone.
// The default header is written only when no comment was found, so "# keep" alone suppresses it.
// Written lines end in CR LF whatever the previous text used.
TEST(LoadOrderWriter, Table) {
    const std::string header = "# Load order: one mod file name per line, the first loads first.\r\n";
    struct Case {
        const char* what;
        std::string previous;
        Names names;
        std::string written;
    };
    // clang-format off
    const Case cases[] = {
        {"no previous file: the default header", "", {"c.dll", "b.dll"}, header + "c.dll\r\nb.dll\r\n"},
        {"previous without comments: the default header", "a.dll\n", {"a.dll"}, header + "a.dll\r\n"},
        {"comments are trimmed and hoisted in their order", "\xEF\xBB\xBF# one \na.dll\r\n  #two\nb.dll\n",
         {"b.dll", "a.dll"}, "# one\r\n#two\r\nb.dll\r\na.dll\r\n"},
        {"no names at all", "# keep\n", {}, "# keep\r\n"},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(modman::compose_load_order(c.previous, c.names), c.written) << c.what;
}

// b.dll stands only in the previous text and must not come back, while gone.dll is kept without a
// look at the disk.
TEST(LoadOrderWriter, WrittenFileReadsBackAsTheOrder) {
    Names names = {"c.asi", "gone.dll", "a.dll"};
    EXPECT_EQ(modman::parse_load_order(modman::compose_load_order("# x\nb.dll\n", names)), names);
}

// In the first row c.asi has place 0 and a.dll place 2, x.dll matches no path, and B.dll goes last
// as unlisted. Without an order B.dll precedes a.dll, as upper-case letters have the lower byte
// values.
TEST(ListOrder, EnabledModsSortByPathThenByLoadOrder) {
    struct Case {
        const char* what;
        Names paths;
        Names order;
        Names listed;
    };
    // clang-format off
    const Case cases[] = {
        {"listed first, unlisted after by path", {"D/B.dll", "D/a.dll", "D/c.asi"}, {"c.asi", "x.dll", "a.dll"},
         {"D/c.asi", "D/a.dll", "D/B.dll"}},
        {"no load order: byte order of the names", {"D/a.dll", "D/B.dll"}, {}, {"D/B.dll", "D/a.dll"}},
        {"order names match without regard to ASCII case", {"D/A.DLL", "D/b.dll"}, {"b.dll", "a.dll"},
         {"D/b.dll", "D/A.DLL"}},
        {"non-ASCII letters must match exactly", {"D/\u00C4.dll", "D/b.dll"}, {"\u00E4.dll", "b.dll"},
         {"D/b.dll", "D/\u00C4.dll"}},
    };
    // clang-format on
    for (auto c : cases) {
        // The sort works in place, hence the loop's copy of each row.
        modman::sort_in_list_order(c.paths, c.order);
        EXPECT_EQ(c.paths, c.listed) << c.what;
    }
}

TEST(EnvOffSwitch, OnlyAOneWithWhiteSpaceAroundCounts) {
    struct Case {
        std::optional<std::string> value;
        bool off;
    };
    const Case cases[] = {{"1", true},    {"\t1", true},    {" 1 \r\n", true},    {"\u30001", true},
                          {"0", false},   {"01", false},    {"", false},          {"true", false},
                          {"yes", false}, {"1\xFF", false}, {std::nullopt, false}};
    for (const auto& c : cases)
        EXPECT_EQ(modman::env_value_turns_mods_off(c.value), c.off) << (c.value ? *c.value : "<unset>");
}

}  // namespace
