// The `process-log` payload is written by hand for speed: it must stay the bytes the JSON writer gives
// for the same list of values, whatever the lines hold.

#include "process/run_events.hpp"

#include <gtest/gtest.h>

namespace process {
namespace {

using common::json::Value;

TEST(RunEvents, TheLogPayloadIsTheBytesOfTheWriter) {
    std::string controls;
    for (int c = 1; c < 0x20; ++c) controls += static_cast<char>(c);
    const std::vector<std::vector<LogLine>> batches = {
        {},
        {{"launcher", "Play \u2022 C:\\Games\\KELN\\sorvane.exe"}},
        {{"stdout", ""}, {"stderr", "quote \" and backslash \\ and \\\" and /"}},
        {{"stdout", controls}, {"stdout", std::string("nul \0 inside", 12)}, {"stdout", "\x7F"}},
        {{"stdout", "\xEF\xBF\xBD from a replaced byte"}, {"stderr", "caf\u00e9 \u65e5\u672c \U0001F600 \u2028"}},
        {{"stdout", "a"}, {"stderr", "b"}, {"stdout", "c"}, {"stdout", "d"}, {"launcher", "e"}, {"launcher", "f"}},
        // The launcher's own lines are not checked for UTF-8 on their way here.
        {{"launcher", "\t\xFF\xC3"}},
    };
    for (const auto& lines : batches) {
        Value list = Value::array();
        for (const auto& line : lines) {
            Value v = Value::object();
            v["source"] = line.source;
            v["text"] = line.text;
            list.push_back(std::move(v));
        }
        std::string out = "kept ";
        append_log_lines_json(out, lines);
        EXPECT_EQ(out, "kept " + common::json::write_compact(list));
    }
}

}  // namespace
}  // namespace process
