#include "common/text.hpp"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "common/error.hpp"

namespace {

TEST(Text, UnicodeTrimRemovesNonAsciiSpace) {
    // U+3000 ideographic space and U+00A0 no-break space around the word, U+2028 at the end.
    EXPECT_EQ(common::trim_unicode("\xE3\x80\x80\xC2\xA0word\xE2\x80\xA8"), "word");
    EXPECT_EQ(common::trim_unicode(" \t\r\n"), "");
    // An invalid byte is not white space.
    EXPECT_EQ(common::trim_unicode(" \xFF "), "\xFF");
}

// The literals around "b" are split because a hex escape takes every hex digit that follows, so
// \xFFb would be one escape. E2 82 can begin a valid three-byte character, hence one replacement;
// A0 can never follow ED, so each of those three bytes is replaced alone.
TEST(Text, LossyUtf8ReplacesEachInvalidSequence) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},                         // truncated sequence: one replacement
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate: one per byte
        {"\xC3\xA9", "\xC3\xA9"},
    };
    for (const auto& c : cases) EXPECT_EQ(common::utf8_lossy(c.in), c.out) << c.in;
}

// Text from outside (a file name, an argument) shown in a message: nothing in it can break the line or
// reach the terminal as a control code.
TEST(Text, PrintableEscapesControlCharacters) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a.dll", "a.dll"},
        {std::string("x\0y", 3), "x\\0y"},
        {"line\nbreak\r\ttab", "line\\nbreak\\r\\ttab"},
        {"\x1B[31mred\x7F", "\\u{1B}[31mred\\u{7F}"},
        {"next\xC2\x85line\xC2\x9B", "next\\u{85}line\\u{9B}"},  // C1 controls, U+0085 and U+009B
        {"bad\xFF.dll", "bad\xEF\xBF\xBD.dll"},
        {"C:\\Games\\\xC3\xA9 \xE2\x80\xA8", "C:\\Games\\\xC3\xA9 \xE2\x80\xA8"},  // backslashes and other text stay
    };
    for (const auto& c : cases) EXPECT_EQ(common::printable(c.in), c.out) << c.in;
}

TEST(Text, Utf16JoinsPairsAndReplacesLoneSurrogates) {
    // D83D and DE00 join as 10000 + (3D << 10) + 200 = 1F600 in hex, four bytes in UTF-8. D800 is
    // followed by 'B', not a low surrogate, so it becomes U+FFFD and 'B' is kept.
    std::u16string s = {u'A', 0xD83D, 0xDE00, 0xD800, u'B'};
    EXPECT_EQ(common::utf16_to_utf8(s),
              "A\xF0\x9F\x98\x80\xEF\xBF\xBD"
              "B");
}

TEST(Text, AsciiFoldingLeavesOtherBytesAlone) {
    EXPECT_TRUE(common::iequals_ascii("Sorvane.EXE", "sorvane.exe"));
    // These are the two cases of e with an acute accent, which only Unicode folding would match.
    EXPECT_FALSE(common::iequals_ascii("\xC3\x89", "\xC3\xA9"));
}

TEST(Error, ChainJoinsOutermostFirst) {
    auto e = common::with_context(common::os_error(common::ErrorKind::not_found, 2, "No such file or directory"),
                                  "Reading /x");
    EXPECT_EQ(e.text(), "Reading /x: No such file or directory (os error 2)");
    EXPECT_EQ(e.kind, common::ErrorKind::not_found);
}

TEST(Error, ContextKeepsTheKindAcrossResultTypes) {
    auto inner = []() -> common::Result<int> {
        return common::fail(common::os_error(common::ErrorKind::already_exists, 17, "File exists"));
    };
    auto outer = [&]() -> common::Result<std::string> {
        auto r = inner();
        // The result types differ, so the error is moved out of r and wrapped for the new one; its
        // kind must survive.
        if (!r) return common::fail_with_context(std::move(r.error()), "Creating /x");
        return std::string("unreached");
    };
    auto r = outer();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Creating /x: File exists (os error 17)");
    EXPECT_EQ(r.error().kind, common::ErrorKind::already_exists);
    EXPECT_FALSE(common::make_error("plain").from_os());
}

TEST(Error, EscapedExceptionText) {
    auto text_of = [](auto thrown) {
        try {
            throw thrown;
        } catch (...) {
            // Called inside the handler, since an exception is current only while it is being
            // handled. The int has no what(), so only the prefix is left.
            return common::current_exception_text("The x task ended abnormally");
        }
    };
    EXPECT_EQ(text_of(std::runtime_error("boom")), "The x task ended abnormally: boom");
    EXPECT_EQ(text_of(std::bad_alloc()), "The x task ended abnormally: std::bad_alloc");
    EXPECT_EQ(text_of(42), "The x task ended abnormally");
}

}  // namespace
