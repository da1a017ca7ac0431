#include "platform/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(QuoteCommandLine, WritesEachArgumentSoTheCRuntimeSplitsItBack) {
    struct Case {
        std::vector<std::string> argv;
        std::string line;
    };
    const Case cases[] = {
        {{"prog", "a", "b"}, R"(prog a b)"},
        // The program name: quoted for a blank, its backslashes never doubled, even before the closing quote.
        {{R"(C:\Program Files\x.exe)", "a b"}, R"("C:\Program Files\x.exe" "a b")"},
        {{R"(C:\dir\x.exe)"}, R"(C:\dir\x.exe)"},
        {{R"(C:\a b\)"}, R"("C:\a b\")"},
        {{""}, R"("")"},
        // Empty arguments, blanks, tabs and line breaks need quotes; plain backslashes stay single.
        {{"p", ""}, R"(p "")"},
        {{"p", "", ""}, R"(p "" "")"},
        {{"p", "tab\there"}, "p \"tab\there\""},
        {{"p", "line\nbreak"}, "p \"line\nbreak\""},
        {{"p", R"(C:\dir\)"}, R"(p C:\dir\)"},
        {{"p", R"(a\\b)"}, R"(p a\\b)"},
        {{"p", R"(\\server\share)"}, R"(p \\server\share)"},
        // Quotes are escaped, and the backslashes before a quote or before the closing quote are doubled.
        {{"p", R"(say "hi")"}, R"(p "say \"hi\"")"},
        {{"p", R"(")"}, R"(p "\"")"},
        {{"p", R"(a\"b)"}, R"(p "a\\\"b")"},
        {{"p", R"(\\")"}, R"(p "\\\\\"")"},
        {{"p", R"(C:\my dir\)"}, R"(p "C:\my dir\\")"},
        {{"p", R"(C:\my dir\\)"}, R"(p "C:\my dir\\\\")"},
        {{"p", R"(a b\c)"}, R"(p "a b\c")"},
        // Nothing else is special to the C runtime.
        {{"p", "%PATH%", "a&b|c", "ünï✓"}, "p %PATH% a&b|c ünï✓"},
    };
    for (const auto& c : cases) {
        auto line = platform::quote_command_line(c.argv);
        ASSERT_TRUE(line) << c.line;
        EXPECT_EQ(*line, c.line);
    }
}

TEST(QuoteCommandLine, RefusesWhatCannotBeWritten) {
    struct Case {
        std::vector<std::string> argv;
        std::string message;
    };
    const Case cases[] = {
        {{}, "No program to start"},
        // A quote in the program name would end it early and turn the rest into other arguments.
        {{R"(x" "injected)", "a"}, "The program path contains a double quote"},
    };
    for (const auto& c : cases) {
        auto line = platform::quote_command_line(c.argv);
        ASSERT_FALSE(line) << c.message;
        EXPECT_EQ(line.error().text(), c.message);
    }
}

}  // namespace
