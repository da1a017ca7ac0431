// The lines a reader thread makes of a stream's bytes: line ends, and the cut of lines that outgrow the
// bound, fed whole, in the reader's read sizes and byte by byte (the result must not depend on how the
// bytes arrive).

#include "process/output_lines.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/text.hpp"

namespace process {
namespace {

std::vector<std::string> split_in_chunks(const std::string& bytes, std::size_t chunk) {
    std::vector<std::string> lines;
    auto keep = [&](std::string_view line) { lines.emplace_back(line); };
    LineSplitter splitter;
    for (std::size_t at = 0; at < bytes.size(); at += chunk)
        splitter.feed(std::string_view(bytes).substr(at, chunk), keep);
    splitter.finish(keep);
    return lines;
}

std::string xs(std::size_t n) { return std::string(n, 'x'); }

// Lines short enough for a failure message: each line's length and the bytes at both of its ends.
std::string shape(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) {
        out += "[" + std::to_string(line.size()) + ":";
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (i == 4 && line.size() > 8) {
                out += " ..";
                i = line.size() - 4;
            }
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(line[i]));
            out += hex;
        }
        out += "]";
    }
    return out;
}

TEST(OutputLines, LinesAndTheCutOfLongLines) {
    const std::size_t max = max_line_bytes;
    const std::string e_acute = "\xC3\xA9";         // 2 bytes
    const std::string euro = "\xE2\x82\xAC";        // 3 bytes
    const std::string grin = "\xF0\x9F\x98\x80";    // 4 bytes
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"plain lines", "a\nb\n", {"a", "b"}},
        {"the last line without LF", "a\nb", {"a", "b"}},
        {"empty lines the runtime printed", "\n\r\n\n", {"", "", ""}},
        {"every CR and LF at the end removed, inner CR kept", "a\r\r\nb\rc\n", {"a", "b\rc"}},
        {"no output", "", {}},
        {"exactly the bound, then LF", xs(max) + "\nnext\n", {xs(max), "next"}},
        {"exactly the bound, then CR LF", xs(max) + "\r\nnext\n", {xs(max), "next"}},
        {"exactly the bound at the end of the stream", xs(max), {xs(max)}},
        {"one byte over the bound", xs(max + 1) + "\n", {xs(max), "x"}},
        {"twice the bound", xs(2 * max) + "\n", {xs(max), xs(max)}},
        {"CR beyond the bound before a text", xs(max) + "\ry\n", {xs(max), "\ry"}},
        {"2-byte character across the bound", xs(max - 1) + e_acute + "tail\n", {xs(max - 1), e_acute + "tail"}},
        {"2-byte character ending at the bound", xs(max - 2) + e_acute + "tail\n", {xs(max - 2) + e_acute, "tail"}},
        {"3-byte character across the bound, 1 byte in", xs(max - 1) + euro + "\n", {xs(max - 1), euro}},
        {"3-byte character across the bound, 2 bytes in", xs(max - 2) + euro + "\n", {xs(max - 2), euro}},
        {"4-byte character across the bound, 1 byte in", xs(max - 1) + grin + "\n", {xs(max - 1), grin}},
        {"4-byte character across the bound, 2 bytes in", xs(max - 2) + grin + "\n", {xs(max - 2), grin}},
        {"4-byte character across the bound, 3 bytes in", xs(max - 3) + grin + "\n", {xs(max - 3), grin}},
        {"4-byte character across the bound, no LF", xs(max - 3) + grin, {xs(max - 3), grin}},
        // A stray continuation byte is no character: the cut stays at the bound.
        {"stray continuation byte at the bound", xs(max) + "\x80" + "\n", {xs(max), "\x80"}},
    };
    for (const auto& c : cases) {
        for (std::size_t chunk : {c.bytes.size() + 1, std::size_t(8192), std::size_t(max), std::size_t(1)}) {
            auto lines = split_in_chunks(c.bytes, chunk);
            if (lines != c.lines)
                ADD_FAILURE() << c.name << ", chunk " << chunk << ": " << shape(lines) << ", expected "
                              << shape(c.lines);
        }
    }
}

TEST(OutputLines, LongRunsOfCharactersArriveWholeAcrossEveryCut) {
    // 80,000 bytes of each width without a line feed: every piece is whole UTF-8 text.
    for (const std::string unit : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
        std::string bytes;
        while (bytes.size() < 80000) bytes += unit;
        auto lines = split_in_chunks(bytes, 8192);
        std::string joined;
        for (const auto& line : lines) {
            EXPECT_TRUE(common::is_valid_utf8(line));
            EXPECT_FALSE(line.empty());
            joined += line;
        }
        EXPECT_EQ(lines.size(), 2u);
        EXPECT_EQ(joined, bytes);
    }
}

}  // namespace
}  // namespace process
