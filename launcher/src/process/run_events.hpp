#pragma once
// The two events of a run: `process-status` with the run's whole status record, and `process-log` with a
// batch of output lines.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"
#include "process/run_slot.hpp"

namespace process {

// Sends one event to the page, its payload written as compact JSON (the text is only read during the call).
// Callable from any thread; never blocks for long (a sender may hold the run slot). Events of one sender
// arrive in the order they were sent.
using EventSink = std::function<void(const std::string& event, std::string_view payload_json)>;

// The payload of `process-status`.
struct ProcessStatus {
    Kind kind = Kind::play;
    bool active = true;
    std::string message;
    std::optional<std::uint64_t> done;
    std::optional<std::uint64_t> total;
    bool failed = false;
};

// {kind, active, message, done, total, failed}, in that order.
common::json::Value process_status_to_json(const ProcessStatus& status);

// One line of a run's log: its source ("launcher", "stdout" or "stderr") and its text without line end.
struct LogLine {
    std::string source;
    std::string text;
};

// Whether two sources are the same. Sources are a few bytes long and asked after for every line, so
// they are compared here byte by byte, without a call.
inline bool same_source(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Appends the payload of `process-log`, [{source, text}, ...], as compact JSON: the bytes
// common::json::write_compact writes for that value, without making it.
void append_log_lines_json(std::string& out, std::span<const LogLine> lines);
// Appends "[source] text\n" per line, as launcher.log holds them.
void append_log_file_text(std::string& out, std::span<const LogLine> lines);

}  // namespace process
